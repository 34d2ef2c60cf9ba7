# Image fitting: shrinks book images taller than the view before they are served. Qt's image
# readers and writers do BMP, JPEG and PNG; giflib writes GIF, which Qt cannot.
add_library(pagolin_imaging STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GifWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/GifWriter.h
  ${CMAKE_CURRENT_LIST_DIR}/ImageFitter.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageFitter.h)
target_link_libraries(pagolin_imaging
  PUBLIC pagolin_core Qt6::Gui
  PRIVATE PkgConfig::GIFLIB)
