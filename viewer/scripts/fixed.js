// Presents a document laid out at a size of its own (a page of a picture book, a comic or a
// magazine) as exactly one page: the document is laid out at the size it asks for, scaled to fit
// its place in the view with its proportions kept, and centred there, on the document's own
// background, without the reader's margins or columns.
//
// The reader names such documents in `window.pagolinFixedDocuments`, a set of document keys
// (the URL without its fragment, escapes decoded, ASCII letters in lower case). Two such pages
// side by side are two documents: the view's own document takes one half, the other document
// is shown in a frame in the other half.
//
// This script wraps the layout library (layout.js): for such a document its calls answer for a
// single page; for any other they are the library's own.
(function () {
  'use strict';

  const XHTML = 'http://www.w3.org/1999/xhtml';
  const SVG = 'http://www.w3.org/2000/svg';
  const STYLE_ID = 'pagolin-fixed-style';
  const PARTNER_ID = 'pagolin-fixed-partner';
  const FIXED = 'data-pagolin-fixed';

  function asciiLower(text) {
    return text.replace(/[A-Z]/g, function (c) { return c.toLowerCase(); });
  }

  function keyOf(url) {
    let document = String(url);
    const hash = document.indexOf('#');
    if (hash >= 0) document = document.substring(0, hash);
    try {
      document = decodeURIComponent(document);
    } catch (e) {
      // A malformed escape stays as written.
    }
    return asciiLower(document);
  }

  // Only the view's own document: documents built in measuring frames share their host's URL.
  function applies(doc) {
    const fixed = window.pagolinFixedDocuments;
    return !!fixed && doc === window.document && fixed.has(keyOf(doc.URL));
  }

  function lengthOf(text) {
    const value = parseFloat(text);
    return value > 0 && /^\s*[\d.]+\s*(px)?\s*$/.test(String(text)) ? value : 0;
  }

  // The width and height a `<meta name="viewport">` gives; 0 for what it does not give.
  function viewportOf(doc) {
    const size = {width: 0, height: 0};
    for (const meta of Array.from(doc.getElementsByTagName('meta'))) {
      if (String(meta.getAttribute('name')).toLowerCase() !== 'viewport') continue;
      for (const part of String(meta.getAttribute('content') || '').split(/[,;]/)) {
        const pair = part.split('=');
        if (pair.length !== 2) continue;
        const name = pair[0].trim().toLowerCase();
        if (name === 'width') size.width = lengthOf(pair[1]);
        else if (name === 'height') size.height = lengthOf(pair[1]);
      }
      break;
    }
    return size;
  }

  // The size of a drawing: its width and height, else its viewBox.
  function drawingSize(svg) {
    let width = lengthOf(svg.getAttribute('width'));
    let height = lengthOf(svg.getAttribute('height'));
    const box = svg.viewBox && svg.viewBox.baseVal;
    if (box && box.width > 0 && box.height > 0) {
      if (!width && !height) return {width: box.width, height: box.height};
      if (!height) height = width * box.height / box.width;
      if (!width) width = height * box.width / box.height;
    }
    return {width: width, height: height};
  }

  // The one picture or drawing a page consists of, or null when it holds more.
  function onlyPicture(body) {
    const pictures = body.querySelectorAll('img, svg, image');
    if (pictures.length === 0) return null;
    const first = pictures[0];
    const text = String(body.textContent || '').trim();
    if (text.length > 0 && first.localName !== 'svg') return null;
    if (first.localName === 'svg') return first;
    return pictures.length === 1 ? first : null;
  }

  function pictureSize(picture) {
    if (!picture) return {width: 0, height: 0};
    if (picture.localName === 'img')
      return {width: picture.naturalWidth || 0, height: picture.naturalHeight || 0};
    if (picture.localName === 'svg') return drawingSize(picture);
    return {width: 0, height: 0};
  }

  // The height of the document's content laid out `width` pixels wide: where its lowest box
  // ends (the root itself is never lower than the view).
  function contentHeight(doc, width) {
    const root = doc.documentElement;
    const before = root.getAttribute('style');
    root.style.setProperty('width', width + 'px', 'important');
    let bottom = doc.body.scrollHeight;
    const elements = doc.body.getElementsByTagName('*');
    for (let i = 0; i < elements.length && i < 5000; ++i)
      bottom = Math.max(bottom, elements[i].getBoundingClientRect().bottom);
    if (before === null) root.removeAttribute('style'); else root.setAttribute('style', before);
    return Math.ceil(bottom);
  }

  // The size the page is laid out at: the viewport the document asks for; with only a width,
  // the height its content takes (or the view's proportions when it takes none); without one,
  // the size of a drawing, of a picture, or of the one picture the page holds; else the view's.
  function naturalSize(doc, win) {
    const root = doc.documentElement;
    const viewW = Math.max(1, win.innerWidth), viewH = Math.max(1, win.innerHeight);
    if (root && root.namespaceURI === SVG) {
      const size = drawingSize(root);
      if (size.width > 0 && size.height > 0) return size;
    }
    if (String(doc.contentType || '').startsWith('image/')) {
      const size = pictureSize(doc.images[0]);
      if (size.width > 0 && size.height > 0) return size;
    }
    const viewport = viewportOf(doc);
    if (viewport.width > 0 && viewport.height > 0) return viewport;
    if (viewport.width > 0) {
      const height = doc.body ? contentHeight(doc, viewport.width) : 0;
      return {width: viewport.width,
              height: height > 1 ? height : Math.round(viewport.width * viewH / viewW)};
    }
    if (doc.body) {
      const size = pictureSize(onlyPicture(doc.body));
      if (size.width > 0 && size.height > 0) return size;
      if (viewport.height > 0)
        return {width: Math.round(viewport.height * viewW / viewH), height: viewport.height};
    }
    return {width: viewW, height: viewH};
  }

  // The part of the view a page takes: the whole view, or the half of a spread. `side` is
  // 'left', 'right' or 'center'; a page in a spread meets the other one in the middle.
  function placement(win, side) {
    const width = Math.max(1, win.innerWidth), height = Math.max(1, win.innerHeight);
    if (side === 'left') return {left: 0, top: 0, width: width / 2, height: height, align: 'end'};
    if (side === 'right')
      return {left: width / 2, top: 0, width: width / 2, height: height, align: 'start'};
    return {left: 0, top: 0, width: width, height: height, align: 'middle'};
  }

  // Where a page of `size` goes in `box`: its scale and its top left corner.
  function fit(size, box) {
    const scale = Math.min(box.width / size.width, box.height / size.height);
    const width = size.width * scale, height = size.height * scale;
    const free = box.width - width;
    const left = box.left + (box.align === 'end' ? free : box.align === 'start' ? 0 : free / 2);
    return {scale: scale, left: left, top: box.top + (box.height - height) / 2};
  }

  function px(value) {
    return (Math.round(value * 100) / 100) + 'px';
  }

  function installStyle(doc, text) {
    let style = doc.getElementById(STYLE_ID);
    if (!style) {
      style = doc.createElementNS(doc.documentElement.namespaceURI === SVG ? SVG : XHTML, 'style');
      style.setAttribute('id', STYLE_ID);
      (doc.head || doc.documentElement).appendChild(style);
    }
    if (style.textContent !== text) style.textContent = text;
  }

  // An XHTML page: the body is the page, laid out at the page's size and scaled into place; the
  // root stays the view, so the document's background fills it.
  function placeDocument(doc, size, at) {
    const root = 'html[' + FIXED + ']';
    const important = function (declarations) {
      return declarations.map(function (d) { return d + ' !important;'; }).join(' ');
    };
    installStyle(doc, [
      '@media screen {',
      root + ' { ' + important(['position: static', 'margin: 0', 'padding: 0', 'border: 0',
                                'width: auto', 'height: 100%', 'min-width: 0', 'min-height: 0',
                                'max-width: none', 'max-height: none', 'overflow: hidden',
                                'columns: auto', 'transform: none']) + ' }',
      root + ' > body { ' + important([
        'position: absolute', 'box-sizing: border-box', 'margin: 0',
        'left: ' + px(at.left), 'top: ' + px(at.top), 'right: auto', 'bottom: auto',
        'width: ' + px(size.width), 'height: ' + px(size.height), 'min-width: 0',
        'min-height: 0', 'max-width: none', 'max-height: none', 'overflow: hidden',
        'transform-origin: 0 0', 'transform: scale(' + at.scale + ')', 'zoom: 1']) + ' }',
      '}',
    ].join('\n'));
  }

  // A drawing or a picture shown by itself: the root drawing or the picture is scaled into place.
  function placeElement(element, size, at) {
    const style = element.style;
    style.setProperty('position', 'absolute', 'important');
    style.setProperty('left', px(at.left), 'important');
    style.setProperty('top', px(at.top), 'important');
    style.setProperty('margin', '0', 'important');
    style.setProperty('width', px(size.width * at.scale), 'important');
    style.setProperty('height', px(size.height * at.scale), 'important');
    style.setProperty('max-width', 'none', 'important');
    style.setProperty('max-height', 'none', 'important');
  }

  function placeDrawing(doc, size, at) {
    const root = doc.documentElement;
    if (!root.getAttribute('viewBox'))
      root.setAttribute('viewBox', '0 0 ' + size.width + ' ' + size.height);
    root.style.removeProperty('zoom');
    root.style.setProperty('overflow', 'hidden', 'important');
    placeElement(root, size, at);
  }

  // Lays the page out in its place (`side`, see placement) and tells whether it could.
  function present(doc, win, side) {
    const root = doc.documentElement;
    if (!root) return false;
    // Measured as the document lays itself out, without the placing of an earlier layout.
    root.removeAttribute(FIXED);
    const size = naturalSize(doc, win);
    root.setAttribute(FIXED, '');
    const at = fit(size, placement(win, side));
    if (root.namespaceURI === SVG) {
      placeDrawing(doc, size, at);
    } else if (String(doc.contentType || '').startsWith('image/') && doc.images[0]) {
      doc.body.style.setProperty('overflow', 'hidden');
      doc.body.style.setProperty('margin', '0');
      // A picture shown by itself has no background of its own: the page is white.
      doc.body.style.setProperty('background-color', 'white');
      placeElement(doc.images[0], size, at);
    } else if (doc.body) {
      placeDocument(doc, size, at);
    }
    win.scrollTo(0, 0);
    return true;
  }

  // The page beside this one in a spread, shown in a frame of the other half.
  function partnerFrame(doc, create) {
    let frame = doc.getElementById(PARTNER_ID);
    if (!frame && create) {
      frame = doc.createElementNS(XHTML, 'iframe');
      frame.setAttribute('id', PARTNER_ID);
      frame.setAttribute('aria-hidden', 'true');
      frame.setAttribute('scrolling', 'no');
      doc.documentElement.appendChild(frame);
    }
    return frame;
  }

  function frameStyle(declarations) {
    return declarations.concat(['position: absolute', 'border: 0', 'margin: 0', 'padding: 0',
                                'transform-origin: 0 0', 'background: transparent'])
        .join('; ');
  }

  // Lays the partner's document out at its own size (the frame is its view) and scales the frame
  // into its half.
  function presentPartner(frame, side) {
    let doc = null;
    try { doc = frame.contentDocument; } catch (e) {}
    if (!doc || !doc.documentElement) return false;
    const win = frame.ownerDocument.defaultView;
    // Measured in a frame of the view's size, as the document alone would be.
    const size = naturalSize(doc, frame.contentWindow);
    const at = fit(size, placement(win, side));
    frame.setAttribute('style', frameStyle([
      'left: ' + px(at.left), 'top: ' + px(at.top), 'width: ' + px(size.width),
      'height: ' + px(size.height), 'transform: scale(' + at.scale + ')']));
    const root = doc.documentElement;
    if (root.style) root.style.setProperty('overflow', 'hidden', 'important');
    frame.pagolinReady = true;
    return true;
  }

  function showPartner(doc, url, side) {
    const frame = partnerFrame(doc, true);
    if (frame.pagolinUrl === url && frame.pagolinReady) {
      presentPartner(frame, side);
      return;
    }
    frame.pagolinUrl = url;
    frame.pagolinReady = false;
    // Of the view's size until its document is laid out, and hidden meanwhile.
    const win = doc.defaultView;
    frame.setAttribute('style', frameStyle([
      'left: 0', 'top: 0', 'width: ' + win.innerWidth + 'px', 'height: ' + win.innerHeight + 'px',
      'visibility: hidden']));
    frame.onload = function () {
      if (frame.pagolinUrl === url) presentPartner(frame, frame.pagolinSide);
    };
    frame.setAttribute('src', url);
  }

  function hidePartner(doc) {
    const frame = partnerFrame(doc, false);
    if (frame) frame.remove();
  }

  // Lays the view's document out as one page: alone in the middle of the view, or, in a spread,
  // on `side` with the document `partner` (a URL; empty for none) in the other half.
  function spread(doc, win, side, partner) {
    doc.pagolinSpread = {side: side || 'center', partner: partner || ''};
    present(doc, win, doc.pagolinSpread.side);
    if (!doc.pagolinSpread.partner) {
      hidePartner(doc);
      return true;
    }
    const other = doc.pagolinSpread.side === 'left' ? 'right' : 'left';
    const frame = partnerFrame(doc, true);
    frame.pagolinSide = other;
    showPartner(doc, doc.pagolinSpread.partner, other);
    return true;
  }

  // True once the page beside the view's document, if any, is laid out.
  function spreadReady(doc) {
    const frame = partnerFrame(doc, false);
    return !frame || !!frame.pagolinReady;
  }

  function layout(doc, win) {
    const placed = doc.pagolinSpread;
    if (placed) spread(doc, win, placed.side, placed.partner);
    else present(doc, win, 'center');
    return 1;
  }

  // The layout library's calls, answering for one page where the document is such a page.
  function wrap(library) {
    if (!library || library.pagolinFixed) return library;
    const onePage = function (own, fixed) {
      return function (doc) {
        return applies(doc) ? fixed.apply(null, arguments) : own.apply(null, arguments);
      };
    };
    const wrapped = Object.assign({}, library);
    wrapped.pagolinFixed = true;
    wrapped.layout = onePage(library.layout, layout);
    // A page is laid out as soon as it is read: it is scaled by what its content measures.
    wrapped.layoutWhenRead = onePage(library.layoutWhenRead, function (doc, win) {
      if (win.pagolinLayOutHidden) win.pagolinLayOutHidden();
      return layout(doc, win);
    });
    wrapped.pageCount = onePage(library.pageCount, function () { return 1; });
    wrapped.showPage = onePage(library.showPage, function (doc, win) {
      win.scrollTo(0, 0);
      return 0;
    });
    wrapped.pageOfElement = onePage(library.pageOfElement, function (doc, win, g, id) {
      return doc.getElementById(id) || doc.getElementsByName(id).length ? 0 : -1;
    });
    wrapped.pageOfSelection = onePage(library.pageOfSelection, function (doc, win) {
      const selection = win.getSelection();
      return selection && selection.rangeCount ? 0 : -1;
    });
    wrapped.placeOfPage = onePage(library.placeOfPage, function () { return 0; });
    wrapped.pageOfPlace = onePage(library.pageOfPlace, function () { return 0; });
    wrapped.textPlaces = onePage(library.textPlaces, function (doc, win, g, count) {
      return new Array(Math.max(0, count)).fill(0);
    });
    wrapped.selectText = onePage(library.selectText, function (doc, win, g, place, end) {
      return library.selectText(doc, win, g, place, end) >= 0 ? 0 : -1;
    });
    return wrapped;
  }

  window.pagolin = wrap(window.pagolin);
  window.pagolinFixed = {
    applies: applies,
    spread: spread,
    spreadReady: spreadReady,
    naturalSize: naturalSize,
  };
})();
