// Lays out a document of the book in pages and tells where things are on them.
//
// A page is one column of the document: the root element flows in columns exactly one page high
// and one text column wide, side by side, one page width apart. The engine then breaks between
// lines, so a page never cuts a line; turning a page scrolls the document sideways by one page
// width. Two pages side by side are two columns in one view.
//
// Every function takes the document and its window, so that the view's own document and a
// document in a measuring frame are treated alike, and the page geometry `g` the reader
// computed for the view:
//   pages       pages side by side in the view (1 or 2)
//   pageWidth   width of one page, margins included, in pixels
//   pageHeight  height of one page (the view's height)
//   column      width of the text column
//   side        margin left and right of the text column
//   top         margin above and below the text
//   zoom        zoom of the document's text
//   rtl         true when pages follow one another from right to left: the first page of a
//               document is the rightmost, and of two pages side by side the earlier is on the
//               right
(function () {
  'use strict';

  const XHTML = 'http://www.w3.org/1999/xhtml';
  const SVG = 'http://www.w3.org/2000/svg';
  const MATHML = 'http://www.w3.org/1998/Math/MathML';
  const STYLE_ID = 'pagolin-page-style';
  const END_ID = 'pagolin-page-end';
  // Marks a document laid out in pages.
  const PAGED = 'data-pagolin-paged';
  // Marks a document whose selection is text a search found.
  const FOUND = 'data-pagolin-found';
  // The direction and writing mode of the document's text, as the document gives them.
  const DIRECTION = 'data-pagolin-direction';
  const WRITING = 'data-pagolin-writing';
  // Marks a document written vertically (vertical.js).
  const VERTICAL = 'data-pagolin-vertical';
  // Marks a document laid out while pictures, style sheets or fonts it uses were on their way.
  const LAID_OUT_EARLY = 'data-pagolin-laid-out-early';
  // Marks a table too wide for its column whose cells may break words anywhere.
  const WRAP_CELLS = 'data-pagolin-wrap-cells';

  function isBookDocument(doc) {
    const root = doc.documentElement;
    return !!root && root.namespaceURI === XHTML && !!doc.body &&
        !String(doc.contentType || '').startsWith('image/');
  }

  function zoomOf(g) {
    return g.zoom > 0 ? g.zoom : 1;
  }

  // The engine reports the boxes of something zoomed (the body, a table scaled to fit) in its
  // own pixels: a page pixel is the product of the zooms around it of them.
  function zoomAt(node) {
    let zoom = 1;
    let element = node && node.nodeType === 1 ? node : node && node.parentElement;
    for (; element; element = element.parentElement) {
      const z = parseFloat(element.ownerDocument.defaultView.getComputedStyle(element).zoom);
      if (z > 0) zoom *= z;
    }
    return zoom;
  }

  function progression(g) {
    return g.rtl ? 'rtl' : 'ltr';
  }

  // True when the pages of the document in `win` follow one another from right to left: in a
  // book whose pages turn that way, a document of horizontal lines.
  function rightToLeft(win, g) {
    const root = win.document.documentElement;
    return !!g.rtl && root.getAttribute(WRITING) === 'horizontal-tb' &&
        !root.hasAttribute(VERTICAL);
  }

  // How far along the pages, from the start of the first, the viewport's `x` lies (in page
  // pixels). Pages that follow one another from right to left start at the view's right edge.
  function alongPages(win, g, x) {
    const inDocument = x + win.scrollX;
    return rightToLeft(win, g) ? g.pages * g.pageWidth - inDocument : inDocument;
  }

  // Where a rectangle, reported under `zoom`, starts and ends along the pages.
  function rectStart(win, g, rect, zoom) {
    return alongPages(win, g, (rightToLeft(win, g) ? rect.right : rect.left) * zoom);
  }

  function rectEnd(win, g, rect, zoom) {
    return alongPages(win, g, (rightToLeft(win, g) ? rect.left : rect.right) * zoom);
  }

  function textHeight(g) {
    return g.pageHeight - 2 * g.top;
  }

  // The pages of a document written vertically (vertical.js) when `doc` is one, else null.
  function vertical(doc) {
    const v = window.pagolinVertical;
    return v && v.isVertical(doc) ? v : null;
  }

  // The page layout, for the screen only: printing lays the document out its own way. The root
  // flows in columns one page apart; the rules keep the content inside its column: pictures no
  // larger than a page's text area, long lines of preformatted text and long words wrapped,
  // headings kept with what follows.
  function pageRules(g) {
    const zoom = zoomOf(g);
    const height = textHeight(g);
    const maxHeight = Math.max(1, Math.floor(height / zoom));
    const root = 'html[' + PAGED + ']';
    const horizontal = root + '[' + WRITING + '="horizontal-tb"]:not([' + VERTICAL + '])';
    const important = function (declarations) {
      return declarations.map(function (d) { return d + ' !important;'; }).join(' ');
    };
    return [
      '@media screen {',
      root + ' { ' + important([
        'box-sizing: content-box', 'margin: 0', 'border: 0',
        'padding: ' + g.top + 'px ' + g.side + 'px',
        'width: ' + g.column + 'px', 'height: ' + height + 'px',
        'min-width: 0', 'max-width: none', 'min-height: 0', 'max-height: none',
        'column-width: ' + g.column + 'px', 'column-gap: ' + (2 * g.side) + 'px',
        'column-count: auto', 'column-fill: auto', 'overflow: hidden',
        // Columns follow one another the way the book's pages turn, whatever the direction of
        // its text; the text keeps its own.
        'direction: ltr']) + ' }',
      // The body's direction would become the root's: the text inside it takes the document's.
      root + ' > body { ' + important(['direction: ltr']) + ' }',
      horizontal + ', ' + horizontal + ' > body { ' +
        important(['direction: ' + progression(g)]) + ' }',
      ':where(' + root + '[' + DIRECTION + '="rtl"] > body) > :not([dir]) { direction: rtl; }',
      ':where(' + root + '[' + DIRECTION + '="ltr"] > body) > :not([dir]) { direction: ltr; }',
      // A body stretched to the page height would be one page long whatever it holds.
      root + ' > body { ' + important([
        'overflow: visible', 'border-style: none', 'height: auto', 'min-height: 0',
        'max-height: none', 'zoom: ' + zoom]) + ' overflow-wrap: break-word; }',
      root + ' img, ' + root + ' svg, ' + root + ' video, ' + root + ' canvas, ' + root +
        ' object, ' + root + ' embed, ' + root + ' iframe { ' +
        important(['max-width: 100%', 'max-height: ' + maxHeight + 'px']) +
        ' object-fit: contain; box-sizing: border-box; break-inside: avoid; }',
      // Only across: the height of a picture in vertical text is the length along its line,
      // which the book's own rules give (a picture one line high, a scroll one page high).
      root + ':where(:not([data-pagolin-vertical])) img { height: auto; }',
      root + ' pre, ' + root + ' pre * { ' +
        important(['white-space: pre-wrap', 'overflow-wrap: anywhere']) + ' }',
      // The words of a table too wide for its column break anywhere, so that it fits before
      // it is scaled down; other tables keep their words and numbers whole.
      root + '[' + VERTICAL + '] :is(td, th), ' + root + ' [' + WRAP_CELLS +
        '] :is(td, th) { overflow-wrap: anywhere; }',
      root + ' :is(h1, h2, h3, h4, h5, h6) { break-after: avoid; break-inside: avoid; }',
      // Text found by a search stands out whether or not the view has the focus.
      root + '[' + FOUND + '] ::selection { ' +
        important(['background-color: #ffd84d', 'color: #000']) + ' }',
      '}',
      '@media print { #' + END_ID + ' { display: none !important; } }',
    ].join('\n');
  }

  function installRules(doc, g) {
    let style = doc.getElementById(STYLE_ID);
    if (!style) {
      style = doc.createElementNS(XHTML, 'style');
      style.setAttribute('id', STYLE_ID);
      (doc.head || doc.documentElement).appendChild(style);
    }
    const v = vertical(doc);
    const mode = v ? doc.documentElement.getAttribute('data-pagolin-vertical') : '';
    const rows = window.pagolinRows;
    const text = pageRules(g) + (v ? '\n' + v.rules(g, mode, zoomOf(g)) : '') +
                 (rows ? '\n' + rows.rules() : '');
    if (style.textContent !== text) style.textContent = text;
  }

  // Colours of the reading themes: page, text, links. The book's own colours ("book") are
  // left alone. Only colours change, so a theme never moves a line or a page break.
  const THEMES = {
    light: {page: '#ffffff', text: '#1a1a1a', link: '#1a4fa0', rule: '#c8c8c8'},
    sepia: {page: '#f4ecd8', text: '#4b3a26', link: '#7a4b12', rule: '#cdb892'},
    dark: {page: '#1e1e1e', text: '#d6d6d6', link: '#8ab4f8', rule: '#555555'},
  };
  const THEME_ID = 'pagolin-theme-style';

  // The theme's rules, for the screen only. The book's own backgrounds go, so that dark text
  // on a white block never stays on a dark page; pictures keep their own colours.
  function themeRules(name) {
    const t = THEMES[name];
    if (!t) return '';
    const root = 'html[' + PAGED + ']';
    return [
      '@media screen {',
      root + ' { background: ' + t.page + ' !important; color: ' + t.text + ' !important; }',
      root + ' > body, ' + root + ' > body * { background-color: transparent !important; ' +
        'color: inherit !important; border-color: ' + t.rule + ' !important; ' +
        'text-shadow: none !important; }',
      root + ' a[href], ' + root + ' a[href] * { color: ' + t.link + ' !important; }',
      root + ' svg text { fill: currentColor !important; }',
      root + ' ::selection { background-color: ' + t.link + ' !important; color: ' + t.page +
        ' !important; }',
      '}',
    ].join('\n');
  }

  function applyTheme(doc, name) {
    if (!doc.documentElement) return false;
    let style = doc.getElementById(THEME_ID);
    const text = themeRules(name);
    if (!text) {
      if (style) style.remove();
      return true;
    }
    if (!style) {
      style = doc.createElementNS(XHTML, 'style');
      style.setAttribute('id', THEME_ID);
    }
    if (style.textContent !== text) style.textContent = text;
    // Last in the document, so that the theme wins over the book's own rules of equal weight.
    const parent = doc.head || doc.documentElement;
    if (style.parentNode !== parent || style.nextSibling) parent.appendChild(style);
    return true;
  }

  // The reader's text settings (g.text): font, line spacing, justification and hyphenation.
  // Each one left at the book's own adds no rule. Preformatted text, code and formulas keep
  // their own fonts; pictures and drawings are left alone.
  const TEXT_ID = 'pagolin-text-style';
  // Marks an element whose text the book aligns to its start or justifies: only such text is
  // justified or unjustified, never text the book centres.
  const ALIGNABLE = 'data-pagolin-alignable';
  // Marks a language the reader gave the document (for hyphenation), not the book.
  const GIVEN_LANG = 'data-pagolin-lang';
  const KEEP_FONT = 'pre, code, kbd, samp, tt, var, math, svg';

  function cssString(text) {
    return '"' + String(text).replace(/[\\"]/g, '\\$&').replace(/[\n\r\f]/g, ' ') + '"';
  }

  function fontFamily(font) {
    if (font === 'serif' || font === 'sans-serif') return font;
    return cssString(font) + ', serif';
  }

  function textRules(t) {
    if (!t) return '';
    const root = 'html[' + PAGED + ']';
    const text = root + ' > body, ' + root + ' > body *';
    const rules = [];
    if (t.font) {
      const kept = KEEP_FONT.split(', ').map(function (k) {
        return k + ', ' + k + ' *';
      }).join(', ');
      rules.push(root + ' > body, ' + root + ' > body :not(' + kept + ') { font-family: ' +
                 fontFamily(t.font) + ' !important; }');
    }
    if (t.lineSpacing > 0)
      rules.push(text + ' { line-height: ' + t.lineSpacing + ' !important; }');
    if (t.justify === 'on' || t.justify === 'off')
      rules.push(root + ' [' + ALIGNABLE + '] { text-align: ' +
                 (t.justify === 'on' ? 'justify' : 'start') + ' !important; }');
    if (t.hyphens)
      rules.push(text + ' { hyphens: auto !important; -webkit-hyphens: auto !important; }');
    if (!rules.length) return '';
    return ['@media screen {'].concat(rules, ['}']).join('\n');
  }

  // Marks the elements whose text the book sets flush to its start or justified, once per
  // document, before any rule of ours changes their alignment.
  function markAlignable(doc) {
    if (doc.documentElement.hasAttribute('data-pagolin-aligned')) return;
    doc.documentElement.setAttribute('data-pagolin-aligned', '');
    const win = doc.defaultView;
    const blocks = doc.body.querySelectorAll(
        'p, div, li, dd, dt, blockquote, section, article, aside, td, th, figcaption');
    for (const element of blocks) {
      const style = win.getComputedStyle(element);
      const align = style.textAlign;
      const ltr = style.direction !== 'rtl';
      if (align === 'start' || align === 'justify' || align === (ltr ? 'left' : 'right') ||
          align === '-webkit-auto')
        element.setAttribute(ALIGNABLE, '');
    }
  }

  // Gives a document without a language of its own the book's, which hyphenation needs.
  function giveLanguage(doc, t) {
    const root = doc.documentElement;
    const wanted = t && t.hyphens && t.lang ? t.lang : '';
    if (root.hasAttribute(GIVEN_LANG)) {
      if (wanted) return;
      root.removeAttribute('lang');
      root.removeAttribute(GIVEN_LANG);
      return;
    }
    if (!wanted || root.hasAttribute('lang') ||
        root.hasAttributeNS('http://www.w3.org/XML/1998/namespace', 'lang'))
      return;
    root.setAttribute('lang', wanted);
    root.setAttribute(GIVEN_LANG, '');
  }

  function applyTextSettings(doc, g) {
    const t = g.text;
    if (t && t.justify !== 'book' && t.justify) markAlignable(doc);
    giveLanguage(doc, t);
    let style = doc.getElementById(TEXT_ID);
    const text = textRules(t);
    if (!text) {
      if (style) style.remove();
      return;
    }
    if (!style) {
      style = doc.createElementNS(XHTML, 'style');
      style.setAttribute('id', TEXT_ID);
    }
    if (style.textContent !== text) style.textContent = text;
    // After the book's own style sheets, so that the settings win over its rules of equal
    // weight; among our own it may stand anywhere.
    const parent = doc.head || doc.documentElement;
    let after = style.parentNode === parent ? style.nextElementSibling : null;
    while (after && String(after.id).startsWith('pagolin-')) after = after.nextElementSibling;
    if (style.parentNode !== parent || after) parent.appendChild(style);
  }

  // The width of the widest box of `element` as the page shows it. An element that goes on
  // over several pages has a box on each, side by side: together they are as wide as those
  // pages, each alone no wider than its column.
  function widestBox(element) {
    const rects = element.getClientRects();
    let widest = 0;
    for (let i = 0; i < rects.length; ++i) widest = Math.max(widest, rects[i].width);
    return widest * zoomAt(element);
  }

  // Scales down what is still wider than the column once the text has wrapped (a wide table,
  // a drawing with a fixed width), so that nothing spills into the next page. A table too wide
  // first lets the words of its cells break anywhere, and is scaled down only if that is not
  // enough. Each layout starts from the document as the book has it, so that laying it out
  // again gives the same pages.
  function fitWideContent(doc, g) {
    const v = vertical(doc);
    if (v) return v.fitLargeContent(doc, g, zoomAt);
    if (window.pagolinRows) window.pagolinRows.unfold(doc, g, zoomAt);
    const wide = Array.from(doc.body.querySelectorAll('table, pre, svg, math, figure'));
    for (const element of wide) {
      if (element.hasAttribute('data-pagolin-fitted')) {
        element.style.removeProperty('zoom');
        element.removeAttribute('data-pagolin-fitted');
      }
      element.removeAttribute(WRAP_CELLS);
    }
    const tooWide = function (element) { return widestBox(element) > g.column + 1; };
    for (const table of wide.filter(function (e) { return e.localName === 'table' && tooWide(e); }))
      table.setAttribute(WRAP_CELLS, '');
    for (const element of wide) {
      const width = widestBox(element);
      if (width > g.column + 1) {
        element.setAttribute('data-pagolin-fitted', '');
        element.style.setProperty('zoom', String(Math.max(0.1, g.column / width)));
      }
    }
  }

  // Makes the document scrollable to the start of the view that shows its last page: without
  // it, the engine stops the scroll where the last column's text ends.
  function extendToWholeViews(doc, win, g, count) {
    let end = doc.getElementById(END_ID);
    if (!end) {
      end = doc.createElementNS(XHTML, 'div');
      end.setAttribute('id', END_ID);
      end.setAttribute('aria-hidden', 'true');
      doc.documentElement.appendChild(end);
    }
    const v = vertical(doc);
    if (v) return end.setAttribute('style', v.endMarkStyle(g, count));
    const views = Math.max(1, Math.ceil(count / g.pages));
    const reach = views * g.pages * g.pageWidth;
    // Pages that go right to left reach out to the left of the view.
    const left = rightToLeft(win, g) ? g.pages * g.pageWidth - reach : reach - 1;
    end.setAttribute('style', 'position: absolute; top: 0; left: ' + left +
                     'px; width: 1px; height: 1px; ' +
                     'margin: 0; padding: 0; border: 0; visibility: hidden; pointer-events: none');
  }

  // The number of columns the laid-out document fills, at least one.
  function countColumns(doc, win, g) {
    const v = vertical(doc);
    if (v) return v.countPages(doc, win, g, doc.body ? zoomAt(doc.body) : 1);
    let last = 0;
    const body = doc.body;
    if (body) {
      const zoom = zoomAt(body);
      const fragments = body.getClientRects();
      for (let i = 0; i < fragments.length; ++i) {
        const r = fragments[i];
        last = Math.max(last, pageOfRect(win, g, r, zoom));
      }
    }
    return last + 1;
  }

  // Remembers the direction and writing mode of the document's text before the page layout
  // sets the body's direction.
  function keepDirection(doc, win) {
    const root = doc.documentElement;
    if (root.hasAttribute(PAGED) || root.hasAttribute(DIRECTION)) return;
    const style = win.getComputedStyle(doc.body);
    root.setAttribute(DIRECTION, style.direction);
    root.setAttribute(WRITING, style.writingMode);
  }

  // Whether a picture, style sheet or font the document uses has not arrived yet; a style
  // sheet that `missing(link)` knows will never come does not count.
  function stillArriving(doc, missing) {
    for (const image of Array.from(doc.images))
      if (!image.complete) return true;
    for (const link of Array.from(doc.getElementsByTagName('link'))) {
      const rel = (link.getAttribute('rel') || '').toLowerCase().split(/\s+/);
      if (rel.includes('stylesheet') && !rel.includes('alternate') && !link.sheet &&
          !(missing && missing(link)))
        return true;
    }
    return !!doc.fonts && doc.fonts.status === 'loading';
  }

  // Runs `task` with the whole document taken out of the layout: its layout is dropped, and
  // the engine styles only what `task` asks about (the root and the body, say) instead of every
  // element.
  function whileHidden(doc, win, task) {
    const sheet = new win.CSSStyleSheet();
    sheet.replaceSync('html { display: none !important; }');
    doc.adoptedStyleSheets = doc.adoptedStyleSheets.concat([sheet]);
    try {
      task();
    } finally {
      doc.adoptedStyleSheets = doc.adoptedStyleSheets.filter(function (s) { return s !== sheet; });
    }
  }

  // Whether what the document uses may still change its layout: a picture, style sheet or font
  // on its way, or, until the document's load has ended, any picture at all (one that has
  // arrived may reach the layout only after it: a chapter came out a page shorter when all its
  // pictures had arrived before its first layout), or formulas not drawn yet.
  function mayStillChange(doc) {
    return stillArriving(doc) || (doc.readyState !== 'complete' && doc.images.length > 0) ||
        formulasToDraw(doc);
  }

  function formulasToDraw(doc) {
    const state = doc.documentElement.getAttribute('data-pagolin-math');
    if (state) return state === 'drawing';
    return doc.getElementsByTagNameNS(MATHML, 'math').length > 0;
  }

  // A document laid out before what it uses had arrived is laid out afresh once it has: the
  // engine can break pages differently when it changes an earlier layout piece by piece (a
  // picture taking its own size) than when it lays the same document out at once, which is
  // how the count lays each document out.
  function layOutAfresh(doc, win) {
    const root = doc.documentElement;
    const arriving = mayStillChange(doc);
    if (!arriving && root.hasAttribute(LAID_OUT_EARLY))
      whileHidden(doc, win, function () { void root.offsetHeight; });
    if (arriving) root.setAttribute(LAID_OUT_EARLY, '');
    else root.removeAttribute(LAID_OUT_EARLY);
  }

  // Lays the document out in pages from here on, once the direction and writing mode of its
  // text are known. The first time this is done with the document hidden, so that reading them
  // styles the root and the body only: the whole document is then styled once, with the page
  // rules, instead of once before them and again after.
  function installPaging(doc, win, g) {
    keepDirection(doc, win);
    doc.documentElement.setAttribute(PAGED, '');
    if (window.pagolinVertical) window.pagolinVertical.detect(doc, win);
    installRules(doc, g);
  }

  function layout(doc, win, g) {
    // The view holds a document it loads without a layout until this one.
    if (win.pagolinLayOutHidden) win.pagolinLayOutHidden();
    if (!isBookDocument(doc)) return presentOther(doc, win);
    layOutAfresh(doc, win);
    if (doc.documentElement.hasAttribute(PAGED)) installPaging(doc, win, g);
    else whileHidden(doc, win, function () { installPaging(doc, win, g); });
    applyTextSettings(doc, g);
    fitWideContent(doc, g);
    const count = countColumns(doc, win, g);
    extendToWholeViews(doc, win, g, count);
    return count;
  }

  // Whether the document holds what comes only to a document laid out and loaded: formulas,
  // drawn in it, or embedded content (an object shows its fallback once it has tried its data).
  function completesOnceLaidOut(doc) {
    return doc.getElementsByTagNameNS(MATHML, 'math').length > 0 ||
        !!doc.querySelector('object, embed, iframe');
  }

  // When the view has read a document: lays it out in pages now, unless what it uses may still
  // change its layout. Then the document stays held, not laid out at all, and is laid out once,
  // when its load has ended, instead of now and afresh then. A document that completes only
  // once laid out is laid out now all the same.
  function layoutWhenRead(doc, win, g) {
    if (win.pagolinLayOutHidden && isBookDocument(doc) && mayStillChange(doc) &&
        !completesOnceLaidOut(doc))
      return 0;
    return layout(doc, win, g);
  }

  // A picture or drawing shown as a page of its own: one page, on white, no scroll bars, and
  // a drawing larger than the view scaled down to fit it whole.
  function presentOther(doc, win) {
    const root = doc.documentElement;
    if (root && root.style) root.style.setProperty('overflow', 'hidden');
    if (doc.body) {
      doc.body.style.setProperty('overflow', 'hidden');
      if (String(doc.contentType || '').startsWith('image/'))
        doc.body.style.setProperty('background-color', 'white');
    }
    if (root && root.namespaceURI === SVG) fitDrawing(root, win);
    return 1;
  }

  function fitDrawing(root, win) {
    root.style.removeProperty('zoom');
    const box = root.getBoundingClientRect();
    const scale = Math.min(1, win.innerWidth / Math.max(1, box.right),
                           win.innerHeight / Math.max(1, box.bottom));
    if (scale < 1) root.style.setProperty('zoom', String(scale));
  }

  function pageCount(doc, win, g) {
    if (!isBookDocument(doc)) return 1;
    return countColumns(doc, win, g);
  }

  // The first page (from 0) of the view that shows page `index`.
  function viewStart(g, index) {
    return index - (index % g.pages);
  }

  // Shows page `index`; a document kept hidden until its page is shown (see the view's hold)
  // appears with it.
  function showPage(doc, win, g, index) {
    // A document still held for its layout is never shown unpaged.
    if (win.pagolinLayOutHidden) layout(doc, win, g);
    const shown = scrollToPage(doc, win, g, index);
    if (win.pagolinReveal) {
      win.pagolinReveal();
      drawFoundAgain(doc, win);
    }
    return shown;
  }

  // The engine draws a selection as it was laid out when it was made: text found while its
  // document was still hidden would stay undrawn once the document shows. Made again now, it is
  // drawn.
  function drawFoundAgain(doc, win) {
    const found = doc.pagolinFound;
    if (!found) return;
    const selection = win.getSelection();
    selection.removeAllRanges();
    selection.addRange(found.cloneRange());
  }

  function scrollToPage(doc, win, g, index) {
    const v = vertical(doc);
    if (v) return v.showPage(win, g, index);
    const start = viewStart(g, Math.max(0, index)) * g.pageWidth;
    win.scrollTo(rightToLeft(win, g) ? -start : start, 0);
    return Math.round(Math.abs(win.scrollX) / g.pageWidth);
  }

  // The page (from 0) that a client rectangle, reported under `zoom`, lies on.
  function pageOfRect(win, g, rect, zoom) {
    const v = vertical(win.document);
    if (v) return v.pageOfRect(win, g, rect, zoom);
    return Math.max(0, Math.floor(rectStart(win, g, rect, zoom) / g.pageWidth));
  }

  function firstRect(target) {
    const rects = target.getClientRects();
    for (let i = 0; i < rects.length; ++i)
      if (rects[i].width > 0 || rects[i].height > 0) return rects[i];
    return rects.length ? rects[0] : target.getBoundingClientRect();
  }

  function pageOfElement(doc, win, g, id) {
    let element = doc.getElementById(id);
    if (!element) {
      const named = doc.getElementsByName(id);
      element = named.length ? named[0] : null;
    }
    if (!element) return -1;
    if (!element.getClientRects().length) {
      // An element without boxes of its own (an empty anchor): where it stands in the text.
      const range = doc.createRange();
      range.selectNode(element);
      return pageOfRect(win, g, range.getBoundingClientRect(), zoomAt(element.parentElement));
    }
    return pageOfRect(win, g, firstRect(element), zoomAt(element));
  }

  function pageOfSelection(doc, win, g) {
    const selection = win.getSelection();
    if (!selection || !selection.rangeCount) return -1;
    const range = selection.getRangeAt(0);
    return pageOfRect(win, g, firstRect(range), zoomAt(range.startContainer));
  }

  // A place in a document is the share of its text that comes before it (0 at the start,
  // 1 at the end), whatever the layout: it survives a new size, zoom or page display.
  function textNodes(doc) {
    return doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  }

  function textLength(doc) {
    let total = 0;
    for (let walker = textNodes(doc), node = walker.nextNode(); node; node = walker.nextNode())
      total += node.length;
    return total;
  }

  function placeOfPage(doc, win, g, index) {
    if (!isBookDocument(doc)) return 0;
    // Text nodes that show something, with the characters before each; blank ones between
    // blocks have no boxes to find.
    const nodes = [], starts = [];
    let total = 0;
    for (let walker = textNodes(doc), node = walker.nextNode(); node; node = walker.nextNode()) {
      if (/\S/.test(node.data)) {
        nodes.push(node);
        starts.push(total);
      }
      total += node.length;
    }
    if (nodes.length === 0) {
      const count = countColumns(doc, win, g);
      return count > 1 ? index / count : 0;
    }
    const left = index * g.pageWidth + g.side;
    // Whether text in a rectangle reported under `zoom` lies on the page or after it.
    const v = vertical(doc);
    const fromPage = v ? function (rect, zoom) { return v.pageOfRect(win, g, rect, zoom) >= index; }
                       : function (rect, zoom) { return rectEnd(win, g, rect, zoom) > left; };
    const range = doc.createRange();
    const reaches = function (node) {
      range.selectNodeContents(node);
      const rects = range.getClientRects();
      const end = rects.length ? rects[rects.length - 1] : null;
      return !!end && fromPage(end, zoomAt(node));
    };
    // Text flows from page to page: the first text that reaches the page is found by halving.
    let low = 0, high = nodes.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (reaches(nodes[middle])) high = middle; else low = middle + 1;
    }
    if (low === nodes.length) return 1;
    const node = nodes[low];
    return (starts[low] + firstOffsetFrom(doc, node, zoomAt(node), fromPage)) / total;
  }

  function firstOffsetFrom(doc, node, zoom, fromPage) {
    let low = 0, high = node.length;
    const range = doc.createRange();
    while (low < high) {
      const middle = (low + high) >> 1;
      range.setStart(node, middle);
      range.setEnd(node, Math.min(node.length, middle + 1));
      if (fromPage(range.getBoundingClientRect(), zoom)) high = middle; else low = middle + 1;
    }
    return low;
  }

  // Whether any text of the document shows something: blanks between blocks have no boxes.
  function showsText(doc) {
    for (let walker = textNodes(doc), node = walker.nextNode(); node; node = walker.nextNode())
      if (/\S/.test(node.data)) return true;
    return false;
  }

  function pageOfPlace(doc, win, g, fraction) {
    if (!isBookDocument(doc)) return 0;
    const count = countColumns(doc, win, g);
    // Without text (pictures and blanks between them), placeOfPage gave the share of the pages
    // before the page; the small step keeps rounding from falling onto the page before.
    if (!showsText(doc)) return Math.min(count - 1, Math.floor(fraction * count + 1e-6));
    const total = textLength(doc);
    // The small step keeps a place that is the top of a page from falling onto the page before
    // through rounding.
    let target = Math.min(total - 1, Math.max(0, Math.floor(fraction * total + 1e-6)));
    for (let walker = textNodes(doc), node = walker.nextNode(); node; node = walker.nextNode()) {
      if (target < node.length) {
        const range = doc.createRange();
        range.setStart(node, target);
        range.setEnd(node, Math.min(node.length, target + 1));
        const r = range.getBoundingClientRect();
        if (r.width || r.height || r.left || r.top)
          return Math.min(count - 1, pageOfRect(win, g, r, zoomAt(node)));
        // Text that shows nowhere (hidden, a style sheet): the place is where the next text
        // that shows stands.
        target = 0;
        continue;
      }
      target -= node.length;
    }
    return count - 1;
  }

  // The first `words` words of the text from the place `fraction` on, for a bookmark's caption.
  function wordsAtPlace(doc, win, g, fraction, words) {
    if (!isBookDocument(doc)) return '';
    // The small step keeps a place that is the start of a word from landing one character early
    // through rounding.
    let skip = Math.floor(Math.max(0, Math.min(1, fraction)) * textLength(doc) + 1e-6);
    let text = '';
    let partial = false;
    for (let walker = textNodes(doc), node = walker.nextNode(); node && text.length < 400;
         node = walker.nextNode()) {
      if (skip >= node.length) { skip -= node.length; continue; }
      // A place inside a word starts with the next one.
      if (!text && skip > 0) partial = /\S/.test(node.data.charAt(skip - 1));
      text += node.data.substring(skip) + ' ';
      skip = 0;
    }
    const all = text.split(/\s+/).filter(function (w) { return w.length > 0; });
    if (partial && /^\S/.test(text)) all.shift();
    return all.slice(0, words).join(' ');
  }

  // The reader's text of a document: the text of its body in order, without the content of
  // scripts, style sheets, templates and what the reader drew itself (mathematics). A place in it counts the characters that are not
  // blanks (space, tab, line feed, carriage return, form feed) before a point; the book model
  // counts the same characters when it searches, so a place leads to the same text here.
  function readerTextNodes(doc) {
    const nodes = [];
    if (!doc.body) return nodes;
    // A walk without a filter: calling a filter for each node costs far more than the walk.
    const walker = doc.createTreeWalker(
        doc.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
    let node = walker.nextNode();
    while (node) {
      if (node.nodeType === 1) {
        const name = node.localName;
        if (name === 'script' || name === 'style' || name === 'template' ||
            node.hasAttribute('data-pagolin-drawn')) {
          // Past the element and everything in it.
          let next = walker.nextSibling();
          while (!next && walker.parentNode()) next = walker.nextSibling();
          node = next;
          continue;
        }
      } else {
        nodes.push(node);
      }
      node = walker.nextNode();
    }
    return nodes;
  }

  function isBlank(code) {
    return code === 32 || code === 9 || code === 10 || code === 13 || code === 12;
  }

  // The indexes of the characters of `data` that are not blanks.
  function unblankIndexes(data) {
    const indexes = [];
    for (let i = 0; i < data.length; ++i)
      if (!isBlank(data.charCodeAt(i))) indexes.push(i);
    return indexes;
  }

  function unblankCount(data) {
    let count = 0;
    for (let i = 0; i < data.length; ++i)
      if (!isBlank(data.charCodeAt(i))) ++count;
    return count;
  }

  // The text nodes that hold something besides blanks, with the place of each.
  function placedTextNodes(doc) {
    const nodes = [], places = [];
    let total = 0;
    for (const node of readerTextNodes(doc)) {
      const count = unblankCount(node.data);
      if (count === 0) continue;
      nodes.push(node);
      places.push(total);
      total += count;
    }
    return { nodes: nodes, places: places, total: total };
  }

  // A range over the character at `index` of the text node `node`, the whole of a pair of
  // surrogates.
  function characterRange(doc, node, index) {
    const data = node.data;
    let first = index, last = index + 1;
    const code = data.charCodeAt(index);
    if (code >= 0xD800 && code < 0xDC00 && last < data.length) ++last;
    else if (code >= 0xDC00 && code < 0xE000 && first > 0) --first;
    const range = doc.createRange();
    range.setStart(node, first);
    range.setEnd(node, last);
    return range;
  }

  // The zoom around `element` (see zoomAt), remembered in `zooms` for it and every element
  // around it: the elements around text are the same over and over.
  function zoomAround(element, zooms) {
    if (!element) return 1;
    let zoom = zooms.get(element);
    if (zoom === undefined) {
      const own = parseFloat(element.ownerDocument.defaultView.getComputedStyle(element).zoom);
      zoom = (own > 0 ? own : 1) * zoomAround(element.parentElement, zooms);
      zooms.set(element, zoom);
    }
    return zoom;
  }

  // The index of the last character of `data` that is not a blank; -1 when there is none.
  function lastUnblank(data) {
    let i = data.length - 1;
    while (i >= 0 && isBlank(data.charCodeAt(i))) --i;
    return i;
  }

  // Where a character of a text node stands: its page (from 0), or -1 when it shows nowhere
  // (its element is hidden).
  function pageOfCharacter(doc, win, g, node, index, zooms) {
    const rect = characterRange(doc, node, index).getBoundingClientRect();
    if (rect.width === 0 && rect.height === 0 && rect.left === 0 && rect.top === 0) return -1;
    return pageOfRect(win, g, rect, zoomAround(node.parentElement, zooms));
  }

  // Tells the page (from 0) of characters of the reader's text by their place.
  function characterPager(doc, win, g, text) {
    const zooms = new Map();
    const range = doc.createRange();
    return {
      // The page of character `index` of node `i` (a blank counts as the character after
      // it); -1 when it shows nowhere (its element is hidden).
      at: function (i, index) {
        const node = text.nodes[i];
        const data = node.data;
        let first = index, last = index + 1;
        const code = data.charCodeAt(index);
        if (code >= 0xD800 && code < 0xDC00 && last < data.length) ++last;
        else if (code >= 0xDC00 && code < 0xE000 && first > 0) --first;
        range.setStart(node, first);
        range.setEnd(node, last);
        const rect = range.getBoundingClientRect();
        if (rect.width === 0 && rect.height === 0 && rect.left === 0 && rect.top === 0) return -1;
        return pageOfRect(win, g, rect, zoomAround(node.parentElement, zooms));
      },
      // The page of node `i`'s last character; a hidden node takes that of the next node shown.
      last: function (i) {
        for (; i < text.nodes.length; ++i) {
          const page = this.at(i, lastUnblank(text.nodes[i].data));
          if (page >= 0) return page;
        }
        return Infinity;
      },
    };
  }

  // The first index in [low, high) where `reaches` holds (it holds from there on), starting the
  // look at `guess`: by steps that double away from it, then by halving.
  function firstReaching(low, high, guess, reaches) {
    guess = Math.min(Math.max(guess, low), high - 1);
    if (guess < low) return low;
    let step = 1;
    if (reaches(guess)) {
      let top = guess;
      let bottom = guess - 1;
      while (bottom >= low && reaches(bottom)) {
        top = bottom;
        bottom = Math.max(low - 1, top - (step *= 2));
      }
      low = bottom + 1;
      high = top;
    } else {
      let bottom = guess;
      let top = guess + 1;
      while (top < high && !reaches(top)) {
        bottom = top;
        top = Math.min(high, bottom + (step *= 2));
      }
      low = bottom + 1;
      high = top;
    }
    while (low < high) {
      const middle = (low + high) >> 1;
      if (reaches(middle)) high = middle; else low = middle + 1;
    }
    return low;
  }

  // The place of the first text on each of the `count` pages (from 0) of the laid-out
  // document; a page without text gets the place of the text after it.
  function textPlaces(doc, win, g, count) {
    const places = new Array(Math.max(0, count)).fill(0);
    if (!isBookDocument(doc) || count <= 0) return places;
    const text = placedTextNodes(doc);
    const nodes = text.nodes;
    const pager = characterPager(doc, win, g, text);
    let node = 0;
    for (let page = 1; page < count; ++page) {
      // Pages hold about as much text as the page before: the look starts where that much
      // more text would end.
      const previous = places[page - 1];
      const expected = Math.min(text.total - 1, previous + (page > 1 ? previous - places[page - 2]
                                                                      : text.total / count));
      const guessNode = nodeOfPlace(text, expected, node);
      node = firstReaching(node, nodes.length, guessNode,
                           function (i) { return pager.last(i) >= page; });
      // Then its first character on the page, among those that are not blanks. A hidden
      // node reaches the page only by the node after it, where the page then starts.
      let place = text.total;
      for (; node < nodes.length; ++node) {
        const indexes = unblankIndexes(nodes[node].data);
        const guess = Math.round(expected) - text.places[node];
        const at = firstReaching(0, indexes.length, guess,
                                 function (k) { return pager.at(node, indexes[k]) >= page; });
        if (at < indexes.length) {
          place = text.places[node] + at;
          break;
        }
      }
      places[page] = place;
    }
    return places;
  }

  // The node (from `from` on) that holds the character at `place`.
  function nodeOfPlace(text, place, from) {
    let low = from, high = text.nodes.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (text.places[middle] <= place) low = middle; else high = middle - 1;
    }
    return low;
  }

  // The text node and offset in it of the character at `place`.
  function positionOfPlace(text, place) {
    let low = 0, high = text.nodes.length - 1;
    if (high < 0 || place < 0 || place >= text.total) return null;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (text.places[middle] <= place) low = middle; else high = middle - 1;
    }
    const node = text.nodes[low];
    return { node: node, offset: unblankIndexes(node.data)[place - text.places[low]] };
  }

  // The page (from 0) that holds the character at `place` of the reader's text: the page
  // whose first text (see textPlaces) is the last at or before it. 0 when there is no such text.
  function pageOfTextPlace(doc, win, g, place) {
    if (!isBookDocument(doc)) return 0;
    const text = placedTextNodes(doc);
    if (text.total === 0) return 0;
    const pager = characterPager(doc, win, g, text);
    const at = Math.min(Math.max(0, place), text.total - 1);
    const first = nodeOfPlace(text, at, 0);
    for (let i = first; i < text.nodes.length; ++i) {
      // A character that shows nowhere is on the page of the next one that shows.
      const indexes = unblankIndexes(text.nodes[i].data);
      for (let k = i === first ? at - text.places[i] : 0; k < indexes.length; ++k) {
        const page = pager.at(i, indexes[k]);
        if (page >= 0) return page;
      }
    }
    return Math.max(0, countColumns(doc, win, g) - 1);
  }

  // The block around a text node: words of two blocks never run together.
  function blockOf(node, win) {
    let e = node.parentElement;
    while (e && e.parentElement && /^inline/.test(win.getComputedStyle(e).display))
      e = e.parentElement;
    return e;
  }

  // The first `words` words of the reader's text from `place` on, for a bookmark's caption. A
  // place inside a word starts with the next one.
  function wordsAtTextPlace(doc, win, g, place, words) {
    if (!isBookDocument(doc)) return '';
    const text = placedTextNodes(doc);
    const at = positionOfPlace(text, place);
    if (!at) return '';
    let i = text.nodes.indexOf(at.node);
    // Only text that shows: not what is hidden.
    const range = doc.createRange();
    const shows = function (node) {
      range.selectNodeContents(node);
      return range.getClientRects().length > 0;
    };
    let out = shows(at.node) ? at.node.data.substring(at.offset) : '';
    const partial = at.offset > 0 && !isBlank(at.node.data.charCodeAt(at.offset - 1));
    let block = blockOf(at.node, win);
    for (++i; i < text.nodes.length && out.length < 400; ++i) {
      if (!shows(text.nodes[i])) continue;
      const next = blockOf(text.nodes[i], win);
      out += (next !== block ? ' ' : '') + text.nodes[i].data;
      block = next;
    }
    const all = out.split(/\s+/).filter(function (w) { return w.length > 0; });
    if (partial) all.shift();
    return all.slice(0, words).join(' ');
  }

  // Marks the selection `range` as found text until the reader selects something else.
  function markFound(doc, win, range) {
    doc.documentElement.setAttribute(FOUND, '');
    doc.pagolinFound = range.cloneRange();
    if (doc.pagolinWatchesSelection) return;
    doc.pagolinWatchesSelection = true;
    doc.addEventListener('selectionchange', function () {
      const found = doc.pagolinFound;
      const selection = win.getSelection();
      const now = selection.rangeCount ? selection.getRangeAt(0) : null;
      if (found && now && now.compareBoundaryPoints(Range.START_TO_START, found) === 0 &&
          now.compareBoundaryPoints(Range.END_TO_END, found) === 0)
        return;
      doc.pagolinFound = null;
      doc.documentElement.removeAttribute(FOUND);
    });
  }

  // Selects the text from `place` to `end` (places of the reader's text) and tells the page
  // (from 0) it starts on; -1 when the document has no such text.
  function selectText(doc, win, g, place, end) {
    const text = placedTextNodes(doc);
    const first = positionOfPlace(text, place);
    const last = positionOfPlace(text, Math.max(place, end - 1));
    if (!first || !last) return -1;
    const range = doc.createRange();
    range.setStart(first.node, first.offset);
    const lastRange = characterRange(doc, last.node, last.offset);
    range.setEnd(lastRange.endContainer, lastRange.endOffset);
    const selection = win.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    markFound(doc, win, range);
    const page = pageOfCharacter(doc, win, g, first.node, first.offset, new Map());
    return page >= 0 ? page : pageOfRect(win, g, firstRect(range), zoomAt(first.node));
  }

  window.pagolin = {
    layout: layout,
    layoutWhenRead: layoutWhenRead,
    stillArriving: stillArriving,
    completesOnceLaidOut: completesOnceLaidOut,
    pageCount: pageCount,
    showPage: showPage,
    pageOfElement: pageOfElement,
    pageOfSelection: pageOfSelection,
    placeOfPage: placeOfPage,
    pageOfPlace: pageOfPlace,
    textPlaces: textPlaces,
    selectText: selectText,
    applyTheme: applyTheme,
    wordsAtPlace: wordsAtPlace,
    pageOfTextPlace: pageOfTextPlace,
    wordsAtTextPlace: wordsAtTextPlace,
    zoomAt: zoomAt,
  };
})();
