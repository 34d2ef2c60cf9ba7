# The generated books both benchmarks read.
add_library(pagolin_benchbooks STATIC ${CMAKE_CURRENT_LIST_DIR}/BenchBooks.cpp
            ${CMAKE_CURRENT_LIST_DIR}/BenchBooks.h)
target_link_libraries(pagolin_benchbooks PUBLIC pagolin_epubwriter Qt6::Core)

# main() of the benchmarks that open books in the reader's window.
add_library(pagolin_benchwindow STATIC ${CMAKE_CURRENT_LIST_DIR}/BenchWindowMain.cpp
            ${CMAKE_CURRENT_LIST_DIR}/BenchWindowMain.h)
target_link_libraries(pagolin_benchwindow PUBLIC pagolin_shell)

# Time to open and page generated books in an offscreen window, and to turn their pages.
add_executable(bench_paging ${CMAKE_CURRENT_LIST_DIR}/bench_paging.cpp)
target_link_libraries(bench_paging PRIVATE pagolin_benchwindow pagolin_benchbooks)

# The program's own paging of generated books, the reference way against the background way,
# cold and from the cache, with the memory of its process tree.
add_executable(bench_open ${CMAKE_CURRENT_LIST_DIR}/bench_open.cpp)
target_link_libraries(bench_open PRIVATE pagolin_benchbooks Qt6::Core)
add_dependencies(bench_open pagolin)
target_compile_definitions(bench_open PRIVATE PAGOLIN_PROGRAM="$<TARGET_FILE:pagolin>")

# Time to answer Find and to list every hit, in a book of the caller's (the diary) or a
# generated one.
add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp)
target_link_libraries(bench_search PRIVATE pagolin_benchwindow pagolin_benchbooks)
