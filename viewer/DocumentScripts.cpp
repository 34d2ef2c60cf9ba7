#include "viewer/DocumentScripts.h"

namespace DocumentScripts {

QString present() {
    return u"(function (document, window) {"
           "  if (!document.body) return;"
           "  const body = document.body.style;"
           "  body.setProperty('overflow-x', 'hidden');"
           "  body.setProperty('overflow-y', 'hidden');"
           "  body.setProperty('border-style', 'none');"
           "  const root = document.documentElement;"
           "  if (root && root.style) root.style.setProperty('overflow', 'hidden');"
           // A picture shown as a page of its own stands on the page's white, not on the
           // engine's dark backdrop for pictures.
           "  if (document.contentType.startsWith('image/'))"
           "    body.setProperty('background-color', 'white');"
           // The document spans whole pages, so that its last page can be scrolled to the top
           // of the view like every other.
           "  const view = window.innerHeight, content = document.body.scrollHeight;"
           "  if (root && root.style && view > 0 && content > 0)"
           "    root.style.setProperty('min-height', Math.ceil(content / view) * view + 'px');"
           "})"_qs;
}

QString measure() {
    return u"(function (document, window) {"
           "  const body = document.body, root = document.documentElement;"
           "  return [window.innerHeight, body ? body.scrollHeight"
           "         : (root ? Math.ceil(root.getBoundingClientRect().height) : 0)];"
           "})"_qs;
}

QString onDocument(const QString& script) {
    return u'(' + script + u")(document, window)"_qs;
}

} // namespace DocumentScripts
