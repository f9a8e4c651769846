#!/bin/sh
# Cross-builds the static drawing stack of the Windows module (libpng, FreeType, pixman,
# Cairo, libjpeg; zlib comes from libz-mingw-w64-dev) from Debian's source packages, at
# the versions the Linux build uses, so both platforms draw the same pixels. The result is cached outside
# the checkout and reused; the last line printed is its prefix, for PKG_CONFIG_LIBDIR.
#
#   tools/build-mingw-deps.sh [CACHE_ROOT]      (default: ~/.cache/halvern)
set -eu

host=x86_64-w64-mingw32
cache_root=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/halvern}

# The Linux build's versions (installed by `make deps`) name the cache entry; a change to
# this script gives a new entry too.
native_version() {
  dpkg-query -W -f '${source:Version}' "$1" 2>/dev/null || {
    echo "$1 is not installed; run make deps first" >&2
    exit 1
  }
}
cairo_version=$(native_version libcairo2-dev)
png_version=$(native_version libpng-dev)
freetype_version=$(native_version libfreetype-dev)
pixman_version=$(native_version libpixman-1-dev)
jpeg_version=$(native_version libjpeg62-turbo-dev)
recipe=$(sha256sum <"$0" | cut -c1-10)
# Epochs are left out: a colon would split PKG_CONFIG_LIBDIR.
prefix="$cache_root/mingw-cairo${cairo_version#*:}-png${png_version#*:}"
prefix="$prefix-ft${freetype_version#*:}-pixman${pixman_version#*:}-jpeg${jpeg_version#*:}-$recipe"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/halvern-mingw.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Building the Windows drawing stack into $prefix (work in $work)" >&2

# A private apt configuration that reads the sources of the machine's own archives:
# the machine's source list, copied with its package entries turned into source entries.
apt_dir="$work/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] || continue
  sed -n 's/^deb \(.*\)$/deb-src \1/p' "$list" >"$apt_dir/parts/$(basename "$list")"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  sed 's/^Types:.*$/Types: deb-src/' "$sources" >"$apt_dir/parts/$(basename "$sources")"
done
apt_options="-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt_dir/parts
  -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache
  -o APT::Sandbox::User=$(id -un)"
# shellcheck disable=SC2086
apt-get $apt_options update >&2

# Unpacks source package $1 into $work/src/$1, preferring the version the Linux build
# uses ($2), then any other version the archive lists. A security update's newest version
# may be listed before its files reach the archive; a package whose Debian changes cannot
# be fetched at all is unpacked from its original tarball.
unpack_source() {
  package=$1
  mkdir -p "$work/download/$package" "$work/src"
  cd "$work/download/$package"
  # shellcheck disable=SC2086
  versions="$2 $(apt-cache $apt_options showsrc --only-source "$package" |
    sed -n 's/^Version: //p' | sort -r -u)"
  for version in $versions; do
    # shellcheck disable=SC2086
    if apt-get $apt_options source --download-only "$package=$version" >&2 2>&1; then
      dpkg-source --no-check -x ./*.dsc "$work/src/$package" >&2
      echo "$package $version" >>"$work/versions"
      cd "$work"
      return
    fi
    rm -f ./*.dsc ./*.diff.* ./*.debian.tar.*
  done
  orig=$(ls ./*.orig.tar.* | head -n 1)
  mkdir -p "$work/src/$package"
  tar -xf "$orig" -C "$work/src/$package" --strip-components=1
  echo "$package $(basename "$orig") (original tarball)" >>"$work/versions"
  cd "$work"
}

unpack_source libpng1.6 "$png_version"
unpack_source freetype "$freetype_version"
unpack_source pixman "$pixman_version"
unpack_source cairo "$cairo_version"
unpack_source libjpeg-turbo "$jpeg_version"

jobs=$(nproc)
# Installed in place (pkg-config files name their prefix); only a finished build is marked
# complete, and an unfinished one is replaced.
rm -rf "$prefix"
mkdir -p "$prefix"
stage="$prefix"
export CC="$host-gcc-posix" AR="$host-ar" RANLIB="$host-ranlib" STRIP="$host-strip"
export PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig:/usr/$host/lib/pkgconfig"
export CPPFLAGS="-I$stage/include" LDFLAGS="-L$stage/lib"
export CFLAGS="-O2"
configure_static() {
  ./configure --host=$host --prefix="$stage" --enable-static --disable-shared "$@" >&2
}

cd "$work/src/libpng1.6"
configure_static
make -j "$jobs" >&2
make install >&2

cd "$work/src/freetype"
configure_static --with-zlib=yes --with-bzip2=no --with-png=no --with-harfbuzz=no \
  --with-brotli=no
make -j "$jobs" >&2
make install >&2

cd "$work/src/pixman"
configure_static --disable-gtk --disable-libpng --disable-openmp
make -C pixman -j "$jobs" >&2
make -C pixman install >&2
make install-pkgconfigDATA >&2

# Debian's patches touch configure.ac and Makefile.am without regenerating what comes
# from them; equal timestamps keep make from trying to.
cd "$work/src/cairo"
find . -exec touch -h -d @1600000000 {} +
CFLAGS="$CFLAGS -DCAIRO_WIN32_STATIC_BUILD" configure_static \
  --enable-win32=yes --enable-win32-font=yes --enable-ft=yes --enable-fc=no \
  --enable-png=yes --enable-xlib=no --enable-xlib-xrender=no --enable-xcb=no \
  --enable-gl=no --enable-glesv2=no --enable-egl=no --enable-glx=no --enable-wgl=no \
  --enable-script=no --enable-ps=no --enable-pdf=no --enable-svg=no \
  --enable-interpreter=no --enable-trace=no --enable-gobject=no \
  --enable-symbol-lookup=no --enable-full-testing=no --enable-gtk-doc=no
make -C src -j "$jobs" >&2
make -C src install >&2

# The SIMD decoder needs an assembler we do not install; the C one gives the same pixels.
mkdir -p "$work/src/libjpeg-turbo/build"
cd "$work/src/libjpeg-turbo/build"
cmake .. -G Ninja -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_RC_COMPILER="$host-windres" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
  -DWITH_TURBOJPEG=OFF >&2
cmake --build . -j "$jobs" >&2
cmake --install . >&2

cp "$work/versions" "$prefix/versions.txt"
touch "$prefix/.complete"
echo "$prefix"
