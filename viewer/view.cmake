# The web view layer and what acts on the document it shows: presentation, zoom, copy, print.
add_library(pagolin_view STATIC
  DocumentPresenter.cpp DocumentPresenter.h
  DocumentPrinter.cpp DocumentPrinter.h
  DocumentScripts.cpp DocumentScripts.h
  EventWait.cpp EventWait.h
  HtmlView.cpp HtmlView.h
  LoadTracker.cpp LoadTracker.h
  NavigationPolicy.cpp NavigationPolicy.h
  Zoom.cpp Zoom.h)
target_link_libraries(pagolin_view PUBLIC pagolin_core Qt6::WebEngineWidgets Qt6::PrintSupport)
