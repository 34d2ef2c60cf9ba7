// Follows the links inside the book for the reader: a click on such a link is not followed by
// the engine but reported, so that the reader shows the page that holds the target (and its
// number), or, for a link to a note (a footnote, an endnote), shows the note beside the link
// without leaving the page. Links out of the book are left to the engine and the view.
//
// A link leads to a note when it is marked as a note reference (epub:type "noteref" or the role
// "doc-noteref"), or when its target, or an element around the target, is marked as a note
// (epub:type "footnote", "endnote", "note" or "rearnote", or the role "doc-footnote" or
// "doc-endnote"). A note in another document of the book is read from that document without
// showing it.
//
// Reports are console messages: "pagolin:note " followed by JSON with the note as simple markup
// (paragraphs, emphasis, line breaks) and as text, and where the link stands in the view; and
// "pagolin:link " followed by JSON with the URL of the target.
(function () {
  'use strict';

  const OPS = 'http://www.idpf.org/2007/ops';
  const XLINK = 'http://www.w3.org/1999/xlink';
  const NOTE_TYPES = ['footnote', 'endnote', 'note', 'rearnote'];
  const NOTE_ROLES = ['doc-footnote', 'doc-endnote'];
  const NOTE_MESSAGE = 'pagolin:note ';
  const LINK_MESSAGE = 'pagolin:link ';
  // A link back from a note to its reference: left out of the note shown.
  const BACK_TYPES = ['backlink'];
  const BACK_ROLES = ['doc-backlink'];

  // Elements that start a paragraph of their own in the pop-up, and inline elements kept.
  const BLOCKS = new Set(['address', 'article', 'aside', 'blockquote', 'dd', 'div', 'dl', 'dt',
                          'figcaption', 'figure', 'footer', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6',
                          'header', 'li', 'ol', 'p', 'pre', 'section', 'table', 'tr', 'ul']);
  const INLINE = { b: 'b', cite: 'i', code: 'code', em: 'i', i: 'i', strong: 'b', sub: 'sub',
                   sup: 'sup', u: 'u', var: 'i' };
  const SKIPPED = new Set(['script', 'style', 'template', 'head', 'title', 'noscript']);

  function words(value) {
    return String(value || '').trim().split(/\s+/).filter(Boolean);
  }

  function typesOf(element) {
    // The attribute is namespaced in XHTML and a plain name in a document read as HTML.
    return words(element.getAttributeNS(OPS, 'type') || element.getAttribute('epub:type'));
  }

  function rolesOf(element) {
    return words(element.getAttribute('role'));
  }

  function isNoteReference(link) {
    return typesOf(link).includes('noteref') || rolesOf(link).includes('doc-noteref');
  }

  function isNote(element) {
    return typesOf(element).some(function (t) { return NOTE_TYPES.includes(t); }) ||
        rolesOf(element).some(function (r) { return NOTE_ROLES.includes(r); });
  }

  function isBackLink(element) {
    return typesOf(element).some(function (t) { return BACK_TYPES.includes(t); }) ||
        rolesOf(element).some(function (r) { return BACK_ROLES.includes(r); });
  }

  function findTarget(doc, id) {
    const element = doc.getElementById(id);
    if (element) return element;
    const named = doc.getElementsByName(id);
    return named.length ? named[0] : null;
  }

  // The note a link leads to: the target or the element around it marked as a note; for a
  // link marked as a note reference, else the target itself, or the block that holds it when
  // it holds no text (an empty anchor).
  function noteAt(target, byReference) {
    for (let e = target; e && e.nodeType === 1; e = e.parentElement) {
      if (e.localName === 'body') break;
      if (isNote(e)) return e;
    }
    if (!byReference) return null;
    let e = target;
    while (e && e.parentElement && e.parentElement.localName !== 'body' &&
           !e.textContent.trim())
      e = e.parentElement;
    return e && e.localName !== 'body' && e.textContent.trim() ? e : null;
  }

  function escape(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  // The note as paragraphs of simple markup, and as text.
  function contentOf(note) {
    const paragraphs = [], texts = [];
    let markup = '', text = '';
    const flush = function () {
      if (text.trim()) {
        paragraphs.push(markup.trim());
        texts.push(text.trim());
      }
      markup = '';
      text = '';
    };
    const walk = function (node) {
      if (node.nodeType === 3 || node.nodeType === 4) {
        const data = node.data.replace(/\s+/g, ' ');
        markup += escape(data);
        text += data;
        return;
      }
      if (node.nodeType !== 1) return;
      const name = node.localName.toLowerCase();
      if (SKIPPED.has(name) || isBackLink(node)) return;
      if (name === 'br') {
        markup += '<br>';
        text += '\n';
        return;
      }
      const block = BLOCKS.has(name);
      const tag = INLINE[name];
      if (block) flush();
      if (tag) markup += '<' + tag + '>';
      for (const child of Array.from(node.childNodes)) walk(child);
      if (tag) markup += '</' + tag + '>';
      if (block) flush();
    };
    walk(note);
    flush();
    return {
      html: paragraphs.map(function (p) { return '<p>' + p + '</p>'; }).join(''),
      text: texts.join('\n'),
    };
  }

  // The document read last: a book's notes often all stand in one large document.
  let lastRead = { url: null, doc: null };

  // The document at `url` as read from the book, without showing it; null when it cannot be
  // read.
  function readDocument(url) {
    if (lastRead.url === url) return lastRead.doc;
    lastRead = { url: url, doc: parse(url) };
    return lastRead.doc;
  }

  function parse(url) {
    try {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', url, false);
      xhr.send();
      if (xhr.status !== 200) return null;
      const type = String(xhr.getResponseHeader('Content-Type') || '').split(';')[0].trim();
      const parsed = new DOMParser().parseFromString(
          xhr.responseText, type === 'text/html' ? 'text/html' : 'application/xhtml+xml');
      return parsed.getElementsByTagName('parsererror').length ? null : parsed;
    } catch (e) {
      return null;
    }
  }

  function sameDocument(a, b) {
    return a.protocol === b.protocol && a.host === b.host &&
        decodeURIComponent(a.pathname) === decodeURIComponent(b.pathname);
  }

  // The target of `link` when it lies inside the book: its URL, and whether it is in this
  // document; null for a link out of the book.
  function targetOf(link) {
    const href = link.getAttribute('href') || link.getAttributeNS(XLINK, 'href');
    if (!href) return null;
    let url;
    try {
      url = new URL(href, link.baseURI);
    } catch (e) {
      return null;
    }
    const here = new URL(document.URL);
    if (url.protocol !== here.protocol || url.host !== here.host) return null;
    return { url: url, here: sameDocument(url, here) };
  }

  // The note `target` leads to when `link` is clicked, or null when the link is to be followed.
  function noteOf(link, target) {
    if (!target.url.hash) return null;
    const id = decodeURIComponent(target.url.hash.slice(1));
    let doc = document;
    if (!target.here) {
      const url = new URL(target.url.href);
      url.hash = '';
      doc = readDocument(url.href);
      if (!doc) return null;
    }
    const element = findTarget(doc, id);
    return element ? noteAt(element, isNoteReference(link)) : null;
  }

  function zoomAt(element) {
    return window.pagolin && window.pagolin.zoomAt ? window.pagolin.zoomAt(element) : 1;
  }

  function linkOf(event) {
    for (let e = event.target; e && e.nodeType === 1; e = e.parentElement)
      if (e.localName === 'a' && (e.hasAttribute('href') || e.hasAttributeNS(XLINK, 'href')))
        return e;
    return null;
  }

  function reportNote(link, note) {
    const zoom = zoomAt(link);
    const r = link.getBoundingClientRect();
    const content = contentOf(note);
    console.log(NOTE_MESSAGE + JSON.stringify({
      html: content.html,
      text: content.text,
      left: Math.round(r.left * zoom), top: Math.round(r.top * zoom),
      width: Math.round(r.width * zoom), height: Math.round(r.height * zoom),
    }));
  }

  function clicked(event) {
    if (event.button !== 0 || event.defaultPrevented) return;
    const link = linkOf(event);
    const target = link && targetOf(link);
    if (!target) return;
    event.preventDefault();
    event.stopPropagation();
    const note = noteOf(link, target);
    if (note) reportNote(link, note);
    else console.log(LINK_MESSAGE + JSON.stringify({ url: target.url.href }));
  }

  document.addEventListener('click', clicked, true);
})();
