# Time to open generated books as --info does, in this process and by the program itself.
add_executable(bench_info ${CMAKE_CURRENT_LIST_DIR}/bench_info.cpp)
target_link_libraries(bench_info PRIVATE pagolin_core pagolin_benchbooks Qt6::Core)
add_dependencies(bench_info pagolin)
target_compile_definitions(bench_info PRIVATE PAGOLIN_PROGRAM="$<TARGET_FILE:pagolin>")
