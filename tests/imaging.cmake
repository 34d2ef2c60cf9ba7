# The test writes an animated GIF with giflib and recomputes PNG checksums with zlib.
find_package(ZLIB REQUIRED)
pagolin_add_test(test_image_fit SOURCES test_image_fit.cpp
  LIBS pagolin_imaging PkgConfig::GIFLIB ZLIB::ZLIB)
