# The web view layer: zoom arithmetic and the view's rules without an engine, then the view itself.
pagolin_add_test(test_zoom SOURCES test_zoom.cpp LIBS pagolin_view)
pagolin_add_test(test_view_rules SOURCES test_view_rules.cpp LIBS pagolin_view)
pagolin_add_test(test_html_view SOURCES test_html_view.cpp LIBS pagolin_view ENGINE)
# The PDF module, when installed, lets the print test read the printed text back.
find_package(Qt6 QUIET COMPONENTS Pdf)
if(TARGET Qt6::Pdf)
  target_link_libraries(test_html_view PRIVATE Qt6::Pdf)
  target_compile_definitions(test_html_view PRIVATE PAGOLIN_HAVE_QTPDF)
endif()
