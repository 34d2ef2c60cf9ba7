# The scheme protocols and the content resolver are model code.
target_sources(pagolin_core PRIVATE
  ContentResolver.cpp ContentResolver.h
  SchemeProtocol.cpp SchemeProtocol.h
  ReaderFiles.cpp ReaderFiles.h)

# The web engine's side of the URL protocol: the epub scheme handler and the request interceptor.
add_library(pagolin_engine STATIC BookUrlScheme.cpp BookUrlScheme.h)
target_link_libraries(pagolin_engine PUBLIC pagolin_core Qt6::WebEngineCore)
