# The shipped flavour: 32-bit, as the Visual Basic IDE that loads the add-in is.
set(MINGW_TRIPLE i686-w64-mingw32)
set(MINGW_ARCH x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
