# SPDX-License-Identifier: Zlib
# Finding what the build stands on: a missing library stops the configuration
# with the Debian package that provides it, where it is needed.
find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config not found: install the Debian package pkg-config")
endif()

# qel_require_modules(<prefix> "<Debian packages>" <pkg-config module>...):
# pkg_check_modules with a global imported target PkgConfig::<prefix>.
macro(qel_require_modules prefix debian_packages)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${ARGN})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "${ARGN} not found (pkg-config): install the Debian package(s) ${debian_packages}")
  endif()
endmacro()

# qel_require_package(<package> "<Debian packages>" [find_package arguments]):
# find_package for a CMake package file.
macro(qel_require_package package debian_packages)
  find_package(${package} QUIET ${ARGN})
  if(NOT ${package}_FOUND)
    message(FATAL_ERROR "${package} not found (CMake package): install the Debian package(s) ${debian_packages}")
  endif()
endmacro()

# qel_require_header(<variable> <header> "<Debian packages>"): a header-only library.
macro(qel_require_header variable header debian_packages)
  find_path(${variable} ${header})
  if(NOT ${variable})
    message(FATAL_ERROR "${header} not found: install the Debian package(s) ${debian_packages}")
  endif()
endmacro()
