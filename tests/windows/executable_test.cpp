// velquin.exe as Windows sees the file, before it runs it: a GUI program
// (no console window) carrying the multi-size icon, the version and the
// manifest. Runs beside velquin.exe, as every program of the build does.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes this test program's own path (a null module means the running executable) and swaps the
// file name, because the tested program sits in the same folder.
std::filesystem::path programPath()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path() / L"velquin.exe";
}

// Lets Module call FreeLibrary on its handle when a test leaves scope, including after a failed
// ASSERT returns early.
struct ModuleDeleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

// The program's resources, without running anything of it.
Module resources()
{
    // Maps the file only to read its resources, so none of its code runs and its imports are not
    // resolved; a failed load yields an empty Module, which the tests assert against.
    return Module(LoadLibraryExW(programPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// Returns an empty string when the resource is absent or cannot be locked, so callers detect
// failure by size or emptiness. FindResourceW takes the name before the type.
std::string resourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name)
{
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

TEST(Executable, IsAGuiProgram)
{
    std::ifstream file(programPath(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    // Each header is copied only after a size check, so memcpy never reads past the file's bytes;
    // the 64-bit layout is read because an AMD64 image is expected.
    ASSERT_GT(bytes.size(), std::size_t(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64));
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// The icon group lists every size the picture generator draws up to 256 px.
TEST(Executable, CarriesTheIconAtEverySize)
{
    const Module module = resources();
    ASSERT_TRUE(module);
    const std::string group = resourceBytes(module.get(), RT_GROUP_ICON, L"IDI_ICON1");
    // GRPICONDIR: reserved, type, count (16 bits each); then 14-byte entries
    // beginning with the width (0 for 256) and the height.
    ASSERT_GE(group.size(), 6u);
    // The count is little-endian in bytes 4 and 5: bytes 07 00 give 7, so the group must be 6 + 14
    // × 7 = 104 bytes.
    const auto count = std::uint16_t(std::uint8_t(group[4]) | std::uint8_t(group[5]) << 8);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        const int width = std::uint8_t(group[6 + 14 * i]);
        // A width byte of 0 in an entry stands for 256 px.
        sizes.push_back(width == 0 ? 256 : width);
    }
    EXPECT_EQ(sizes, (std::vector<int> {16, 24, 32, 48, 64, 128, 256}));
}

TEST(Executable, CarriesItsManifest)
{
    const Module module = resources();
    ASSERT_TRUE(module);
    const std::string manifest = resourceBytes(module.get(), RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty()) << "no manifest resource 1";
    // Each fragment is found as a plain substring, not parsed as XML, so any change of spacing,
    // quoting or attribute order inside a fragment fails the test.
    for (const char* expected : {
             "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", // Windows 10 and 11
             "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(expected), std::string::npos) << expected;
}

TEST(Executable, CarriesItsVersion)
{
    const std::wstring path = programPath().wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high 16 bits hold the major number and the low 16 the minor: major 2, minor 5 give
    // 0x00020005.
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(VELQUIN_VERSION_MAJOR) << 16 | VELQUIN_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
    // Looks a name up in the one string table under that key; a missing key or value gives an
    // empty string, so an absent field fails as an inequality rather than a crash.
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        return VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) && value
            ? std::wstring(value)
            : std::wstring();
    };
    EXPECT_EQ(text(L"ProductName"), L"Velquin");
    EXPECT_EQ(text(L"OriginalFilename"), L"velquin.exe");
    EXPECT_EQ(text(L"CompanyName"), L"Marnoth");
    EXPECT_EQ(text(L"FileVersion"), std::wstring(VELQUIN_VERSION_TEXT));
}

} // namespace
