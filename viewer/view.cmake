# The web view layer and what acts on the document it shows: layout in pages, copy, print.
add_library(pagolin_view STATIC
  DocumentPresenter.cpp DocumentPresenter.h
  DocumentPrinter.cpp DocumentPrinter.h
  EventWait.cpp EventWait.h
  HtmlView.cpp HtmlView.h
  LayoutScripts.cpp LayoutScripts.h
  LoadTracker.cpp LoadTracker.h
  MathSupport.cpp MathSupport.h
  NavigationPolicy.cpp NavigationPolicy.h
  Zoom.cpp Zoom.h
  scripts/scripts.qrc scripts/layout.js scripts/frames.js scripts/links.js
  scripts/vertical.js scripts/rows.js
  scripts/math.qrc scripts/math.js)
target_link_libraries(pagolin_view PUBLIC pagolin_core pagolin_reading Qt6::WebEngineWidgets
                      Qt6::PrintSupport)
