# Every outside package, looked up once for the whole tree. Libraries, tests
# and benchmarks link the imported targets named here and nothing else.
#   PkgConfig::ZBAR       zbar (the scan check; an independent reader in tests)
#   PkgConfig::QRENCODE   libqrencode (a peer encoder in tests and benchmarks)
#   PkgConfig::PNG        libpng
#   PkgConfig::TIFF       libtiff
#   PkgConfig::DEFLATE    libdeflate (inflating the PNG files read back)
#   JPEG::JPEG            libjpeg
#   PkgConfig::GSF        libgsf (compound files and zip parts of workbooks)
#   PkgConfig::XML2       libxml2
#   PkgConfig::FREEXL     FreeXL (an independent .xls reader in tests)
#   PkgConfig::ZXING      zxing-cpp (a second, independent QR reader: the written-size read, the tests)
#   nlohmann_json::nlohmann_json
#   TclTk::TclTk          Tcl/Tk 8.6 with X11
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET GLOBAL zbar)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET GLOBAL libqrencode)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET GLOBAL libgsf-1)
pkg_check_modules(XML2 REQUIRED IMPORTED_TARGET GLOBAL libxml-2.0)
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET GLOBAL freexl)
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET GLOBAL zxing)
find_package(JPEG REQUIRED)
find_package(nlohmann_json REQUIRED)

find_path(TCL_INCLUDE_DIR tcl.h PATHS /usr/include/tcl8.6 REQUIRED)
find_library(TCL_LIBRARY NAMES tcl8.6 tcl REQUIRED)
find_library(TK_LIBRARY NAMES tk8.6 tk REQUIRED)
find_package(X11 REQUIRED)
add_library(TclTk::TclTk INTERFACE IMPORTED GLOBAL)
set_target_properties(TclTk::TclTk PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${TCL_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${TK_LIBRARY};${TCL_LIBRARY};X11::X11")
