# Pagination, page navigation and the viewer that brings the web side together.
add_library(pagolin_paging STATIC
  BookViewer.cpp BookViewer.h
  DocumentMeasure.h
  DocumentWait.cpp DocumentWait.h
  FrameMeasurer.cpp FrameMeasurer.h
  PageCounter.cpp PageCounter.h
  PageNavigator.cpp PageNavigator.h
  Paginator.cpp Paginator.h
  PagingRun.cpp PagingRun.h
  TextPlacer.cpp TextPlacer.h
  TextSearch.cpp TextSearch.h
  NotePopup.cpp NotePopup.h
  TocEntry.h)
target_link_libraries(pagolin_paging PUBLIC pagolin_view pagolin_reading pagolin_engine
                      pagolin_imaging)
