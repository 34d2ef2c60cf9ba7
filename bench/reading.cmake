# Time to open and page generated books in an offscreen window, and to turn their pages.
add_executable(bench_paging ${CMAKE_CURRENT_LIST_DIR}/bench_paging.cpp)
target_link_libraries(bench_paging PRIVATE pagolin_shell pagolin_epubwriter)
