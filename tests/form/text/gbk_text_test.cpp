// GBK texts decode the same through either converter (iconv, or Windows'
// code page 936): valid text as it is, every rejected sequence as one
// replacement character after which decoding starts afresh.
#include "text/gbk_text.h"

#include <gtest/gtest.h>

namespace {

struct GbkCase {
    const char* name;
    const char* gbk;
    const char16_t* expected;
};

const GbkCase cases[] = {
    {"Ascii", "Velquin1.0", u"Velquin1.0"},
    {"Chinese", "\xB0\xB4\xD7\xA1\xCA\xF3\xB1\xEA", u"按住鼠标"},
    {"Mixed", "a\xA3\xAC" "b", u"a，b"},
    {"ExtensionRow", "\x81\x40", u"丂"},
    {"IdeographicSpace", "\xA1\xA1", u"\u3000"},
    {"LeadByteCutOffByTheNul", "\xB0\xB4\xD7", u"按\uFFFD"},
    {"BadTrailByteStartsAfresh", "\xB0\x20x", u"\uFFFD x"},
    {"BadTrailDigit", "\xFE\x30" "A", u"\uFFFD0A"},
    {"Empty", "", u""},
};

class GbkText : public ::testing::TestWithParam<GbkCase> {};

INSTANTIATE_TEST_SUITE_P(, GbkText, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(GbkText, DecodesAsExpected)
{
    EXPECT_EQ(form::fromGbk(GetParam().gbk), QString::fromUtf16(GetParam().expected));
}

TEST(GbkTextNull, IsEmpty)
{
    EXPECT_TRUE(form::fromGbk(nullptr).isEmpty());
}

} // namespace
