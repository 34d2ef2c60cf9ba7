// Measures many documents of the book in one page that is never shown: one frame per document,
// each exactly one view in size, so that each document is laid out as the view lays it out.
//
// A document is built in its frame from what was read, without a navigation, which is what
// makes many documents cheap: the frame gets the document's own root attributes, head and body,
// its document type (so the same rendering mode), and a base so that its style sheets, pictures
// and fonts are found as they are for the document itself. What cannot be built that way (a
// drawing, a picture, markup that does not parse, a document whose style sheets never arrive)
// is loaded into its frame by its URL instead, which is exact but slower. So is a document with
// mathematics: the reader's program that draws it runs in documents that were loaded. And so
// is a document with embedded content (an object, say): only its load tells when the object
// has tried its data and shown its fallback instead, which a built document never waits for.
(function () {
  'use strict';

  const XHTML = 'http://www.w3.org/1999/xhtml';
  const SVG = 'http://www.w3.org/2000/svg';

  // Frame states that poll() reports; DRAWING is a loaded document whose mathematics is being
  // drawn.
  const LOADING = 0, READY = 1, FAILED = -1, DRAWING = 2;

  let pool = null;
  let batch = null;

  // Pages laid out since the garbage was last collected, and how many may pile up before it is:
  // each batch leaves its documents behind, and the engine, left to itself, lets several
  // batches' worth pile up. Each collection takes a while (a book of many short documents
  // counts about a quarter slower when collected every hundred pages, 7 % every three hundred).
  let pagesSinceCollection = 0;
  const COLLECT_AFTER_PAGES = 300;

  // Empties the host document down to a bare root element without style sheets, once.
  function makePool() {
    const root = document.createElementNS(XHTML, 'html');
    for (const node of Array.from(document.childNodes))
      if (node !== document.documentElement && node.nodeType !== 10) document.removeChild(node);
    document.replaceChild(root, document.documentElement);
    root.setAttribute('style', 'margin:0;padding:0;border:0;overflow:hidden');
    return { root: root, frames: [] };
  }

  // Frames are made once and used again for every batch: making a frame costs about as much
  // as loading a document into it.
  function frameAt(i) {
    let frame = pool.frames[i];
    let reusable = false;
    try { reusable = !!frame && !frame.hasAttribute('src') && !!frame.contentDocument; } catch (e) {}
    if (!reusable) {
      const made = document.createElementNS(XHTML, 'iframe');
      if (frame) pool.root.replaceChild(made, frame); else pool.root.appendChild(made);
      pool.frames[i] = frame = made;
    }
    return frame;
  }

  // Empties a document this page built, keeping its document type; false when it is not one
  // of ours any more. The root element is a new one: a root kept from the document before can
  // lay the next one out a line or two shorter, which loses its last page.
  function empty(doc) {
    const root = doc.documentElement;
    if (!root || !doc.head || !doc.body || root.localName !== 'html') return false;
    const fresh = doc.createElement('html');
    fresh.appendChild(doc.createElement('head'));
    fresh.appendChild(doc.createElement('body'));
    doc.replaceChild(fresh, root);
    return true;
  }

  // Puts one frame of `width` x `height` per URL in the page and starts reading each document.
  // Returns the number of frames placed.
  function place(urls, width, height) {
    if (!pool) pool = makePool();
    batch = { items: [], missing: new Map() };
    urls.forEach(function (url, i) {
      const frame = frameAt(i);
      frame.setAttribute('style', 'display:block;margin:0;padding:0;border:0;'
        + 'width:' + width + 'px;height:' + height + 'px');
      const xhr = new XMLHttpRequest();
      xhr.open('GET', url, true);
      xhr.responseType = 'document';
      xhr.send();
      batch.items.push({ url: url, href: new URL(url).href, frame: frame, xhr: xhr,
                         stage: 'read', since: 0 });
    });
    return urls.length;
  }

  function doctypeOf(source) {
    if (!(source instanceof HTMLDocument)) return '<!DOCTYPE html>';
    const type = source.doctype;
    if (!type) return '';
    let text = '<!DOCTYPE ' + type.name;
    if (type.publicId) text += ' PUBLIC "' + type.publicId + '"';
    if (type.systemId) text += (type.publicId ? '' : ' SYSTEM') + ' "' + type.systemId + '"';
    return text + '>';
  }

  // The frame's document, emptied down to a bare root, head and body. A new document is
  // written only when the document type, and with it the rendering mode, is not the one the
  // frame has: making a document costs more than emptying one.
  function blankDocument(frame, doctype) {
    let doc = null;
    try { doc = frame.contentDocument; } catch (e) {}
    if (!doc) return null;
    if (frame.pagolinDoctype === doctype && empty(doc)) return doc;
    doc.open();
    doc.write(doctype + '<html><head></head><body></body></html>');
    doc.close();
    frame.pagolinDoctype = doctype;
    return doc;
  }

  function build(item, source) {
    const top = source && source.documentElement;
    if (!top || top.namespaceURI !== XHTML || top.localName !== 'html' || !source.body ||
        window.pagolin.completesOnceLaidOut(source))
      return false;
    const doc = blankDocument(item.frame, doctypeOf(source));
    if (!doc) return false;
    const base = doc.createElement('base');
    base.setAttribute('href', item.href);
    doc.head.appendChild(base);
    for (const a of Array.from(top.attributes))
      doc.documentElement.setAttributeNS(a.namespaceURI, a.name, a.value);
    if (source.head)
      for (const node of Array.from(source.head.childNodes))
        doc.head.appendChild(doc.adoptNode(node));
    doc.documentElement.replaceChild(doc.adoptNode(source.body), doc.body);
    return true;
  }

  function missing(href) {
    if (!batch.missing.has(href)) {
      let found = false;
      try {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', href, false);
        xhr.send();
        found = xhr.status === 200;
      } catch (e) {}
      batch.missing.set(href, !found);
    }
    return batch.missing.get(href);
  }

  // Style sheets, pictures and fonts change the layout: a built document is ready once each
  // has arrived or is known not to come.
  function loaded(doc) {
    // Fonts are asked for by the layout that uses them.
    if (doc.fonts && doc.fonts.size) void doc.documentElement.offsetHeight;
    return !window.pagolin.stillArriving(doc, function (link) { return missing(link.href); });
  }

  function byUrl(item) {
    item.stage = 'url';
    item.frame.setAttribute('src', item.url);
  }

  function step(item, buildTimeoutMs) {
    if (item.stage === 'read') {
      if (item.xhr.readyState !== 4) return LOADING;
      if (item.xhr.status === 200 && build(item, item.xhr.responseXML)) {
        item.stage = 'built';
        item.built = true;
        item.since = Date.now();
      } else {
        byUrl(item);
      }
      item.xhr = null;
      return LOADING;
    }
    if (item.stage === 'built') {
      if (loaded(item.frame.contentDocument)) {
        item.stage = 'ready';
        return READY;
      }
      if (Date.now() - item.since > buildTimeoutMs) byUrl(item);
      return LOADING;
    }
    if (item.stage === 'url') {
      let doc = null;
      try { doc = item.frame.contentDocument; } catch (e) {}
      if (!doc) return FAILED;
      if (doc.URL !== item.href || doc.readyState !== 'complete') return LOADING;
      // Its mathematics is drawn after it has loaded.
      const root = doc.documentElement;
      if (root && root.getAttribute('data-pagolin-math') === 'drawing') return DRAWING;
      item.stage = 'ready';
    }
    return READY;
  }

  // Advances every frame of the batch and tells its state: 1 ready to measure, 0 not yet, 2 not
  // yet as its mathematics is being drawn, -1 failed; null when no batch runs.
  function poll(buildTimeoutMs) {
    if (!batch) return null;
    return batch.items.map(function (item) { return step(item, buildTimeoutMs); });
  }

  // Frees what the documents of the batches measured so far have left behind, once they have
  // laid out enough pages; only when the engine offers its collector to scripts.
  function collectGarbage(counts) {
    for (const measured of counts)
      if (measured) pagesSinceCollection += measured[0];
    if (pagesSinceCollection < COLLECT_AFTER_PAGES || typeof window.gc !== 'function') return;
    pagesSinceCollection = 0;
    window.gc();
  }

  // Lays out each ready frame's document in pages of `g` as the view would and counts its
  // pages: [count, the place of the text at the top of each page when `withPlaces`, else
  // null]; null for a frame that is not ready or has no document the view would count.
  function measure(g, withPlaces) {
    if (!batch) return null;
    const counts = batch.items.map(function (item) {
      if (item.stage !== 'ready') return null;
      let doc = null;
      try { doc = item.frame.contentDocument; } catch (e) {}
      if (!doc) return null;
      // Only a drawing goes without a body; anything else is an empty or failed load, which
      // the view shows its own way.
      const root = doc.documentElement;
      if (!doc.body && (!root || root.namespaceURI !== SVG)) return null;
      const win = item.frame.contentWindow;
      const count = window.pagolin.layout(doc, win, g);
      return [count, withPlaces ? window.pagolin.textPlaces(doc, win, g, count) : null];
    });
    // The documents are done with: their frames stay, empty, for the next batch.
    for (const item of batch.items) {
      if (!item.built) continue;
      try { empty(item.frame.contentDocument); } catch (e) {}
    }
    batch = null;
    collectGarbage(counts);
    return counts;
  }

  window.pagolinFrames = { place: place, poll: poll, measure: measure };
})();
