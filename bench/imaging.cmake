# Time to fit a tall JPEG and a tall PNG into the view.
add_executable(bench_image_fit ${CMAKE_CURRENT_LIST_DIR}/bench_image_fit.cpp)
target_link_libraries(bench_image_fit PRIVATE pagolin_imaging)
