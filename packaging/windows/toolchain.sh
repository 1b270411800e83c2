#!/usr/bin/env bash
# Builds what Velquin for Windows links against, from Debian's own source
# packages, with Debian's MinGW-w64 cross compiler:
#   - Qt base (Core, Gui, Widgets; the windows, offscreen and minimal platform
#     plugins; the Windows Vista style), the same version as Debian's Qt here;
#   - libjpeg-turbo, the same version as Debian's libjpeg62-turbo here.
# The result goes into a cache folder outside the tree whose name carries the
# versions and a hash of this script (which holds every configure option), so a
# change to either builds a new one and an unchanged one is reused.
# Prints the folder's path as its last line of output.
#
# Sources come through a private apt configuration (its own sources list and
# state folder): the machine's own apt settings stay as they are, and apt
# checks the source packages' checksums against Debian's signed indexes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
jpeg_version="$(dpkg-query -W -f='${Version}' libjpeg62-turbo-dev)"
recipe_hash="$(cat "$0" "$here/mingw-w64-x86_64.cmake" | sha256sum | cut -c1-12)"
key="qtbase-${qt_version//[:+~]/_}-jpeg-${jpeg_version//[:+~]/_}-${recipe_hash}"
cache_root="${VELQUIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velquin}"
prefix="$cache_root/windows-toolchain/$key"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache_root/windows-toolchain/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
log="$work/build.log"
echo "toolchain: building Qt base $qt_version and libjpeg-turbo $jpeg_version for Windows into $prefix (about 40 minutes; log: $log)" >&2

# The private apt configuration: Debian's source indexes for this release.
apt_dir="$work/apt"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $codename-security main
LIST
apt_private=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
)
apt-get "${apt_private[@]}" update -qq >>"$log" 2>&1
(cd "$work" && apt-get "${apt_private[@]}" source --only-source \
  "qt6-base=$qt_version" "libjpeg-turbo=$jpeg_version") >>"$log" 2>&1

toolchain="$prefix/toolchain.cmake"
cat >"$toolchain" <<TC
include("$here/mingw-w64-x86_64.cmake")
list(APPEND CMAKE_FIND_ROOT_PATH "$prefix")
TC
cp "$here/mingw-w64-x86_64.cmake" "$prefix/mingw-w64-x86_64.cmake"
sed -i "s|$here/mingw-w64-x86_64.cmake|$prefix/mingw-w64-x86_64.cmake|" "$toolchain"

jpeg_src="$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)"
cmake -S "$jpeg_src" -B "$work/build-jpeg" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
  -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF >>"$log" 2>&1
cmake --build "$work/build-jpeg" >>"$log" 2>&1
cmake --install "$work/build-jpeg" >>"$log" 2>&1

# Qt base: only Core, Gui and Widgets. The host tools (moc, rcc, uic) are
# Debian's own. Tablet support needs the wintab header, which Debian's source
# does not carry; with OpenGL off there is nothing for dynamic GL to choose.
qt_src="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
cmake -S "$qt_src" -B "$work/build-qt" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF \
  -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_jpeg=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_sql_sqlite=OFF >>"$log" 2>&1
cmake --build "$work/build-qt" >>"$log" 2>&1
cmake --install "$work/build-qt" >>"$log" 2>&1

# Where Qt's sources and this recipe can be had, for the licence's offer.
cp "$work"/*.dsc "$prefix/" 2>/dev/null || true
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
