// Draws the mathematics (MathML) of a document with the typesetter the system provides, in the
// reader's own script world: the book's scripts stay off. Only a document that holds MathML
// loads the typesetter, so a document without it costs one look for a <math> element.
//
// The typesetter's files come from `root` (the reader's own folder of the book's URL scheme).
// They are read and run here rather than by script elements, which would run in the document's
// own world, where scripts are off.
//
// Each formula keeps its MathML in the document, hidden, right after its drawing: the text of
// the document stays what it was, so places in it count the same characters as before. The
// drawings are marked as the reader's, not the book's text. Where the typesetter is missing or
// fails, the MathML is shown as it was.
//
// The root element says how far it got: data-pagolin-math is "drawing" until every formula is
// drawn, then "drawn", or "failed" when the typesetter or one of its files did not load; a document
// without MathML does not get it.
//
// Called with the typesetter's root URL and whether to draw the documents of frames only (the
// measuring page) rather than the top document (the view).
(function (root, inFrames) {
  'use strict';

  const XHTML = 'http://www.w3.org/1999/xhtml';
  const MATHML = 'http://www.w3.org/1998/Math/MathML';
  const STATE = 'data-pagolin-math';
  const SOURCE = 'data-pagolin-math-source';
  // Marks what the reader drew into a document: it is not the book's text.
  const DRAWN = 'data-pagolin-drawn';
  const STYLE_ID = 'pagolin-math-style';
  // Timers of at least this delay only watch for failures, which are caught otherwise.
  const WATCH_MS = 1000;

  // The formulas handed to the typesetter: each one's input and MathML.
  let prepared = [];

  if (inFrames === (window === window.top)) return;

  // Timers never fire in a page whose own scripts are off, whatever the world that set them,
  // but messages do: the typesetter's timers become messages to itself. A short delay (the
  // typesetter's pauses and polls) becomes none; a long one (its watch for files that never
  // arrive) never fires, as files are read at once here and a failure is reported at once.
  function replaceTimers() {
    const channel = new MessageChannel();
    const due = new Map();
    let last = 0;
    channel.port1.addEventListener('message', function (event) {
      const run = due.get(event.data);
      if (!run) return;
      due.delete(event.data);
      run();
    });
    channel.port1.start();
    window.setTimeout = function (run, delay) {
      const id = ++last;
      if (typeof run === 'function' && !(delay >= WATCH_MS)) {
        due.set(id, run);
        channel.port2.postMessage(id);
      }
      return id;
    };
    window.clearTimeout = function (id) {
      due.delete(id);
    };
  }

  function read(url) {
    try {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', url, false);
      xhr.send();
      return xhr.status === 200 ? xhr.responseText : null;
    } catch (e) {
      return null;
    }
  }

  // Runs a script of the typesetter in this world's global scope, as a script element would.
  function run(code) {
    (0, eval)(code);
  }

  // The outermost formulas of the document.
  function outermostFormulas(doc) {
    return Array.from(doc.getElementsByTagNameNS(MATHML, 'math')).filter(function (math) {
      for (let up = math.parentNode; up && up.nodeType === 1; up = up.parentNode)
        if (up.namespaceURI === MATHML && up.localName === 'math') return false;
      return true;
    });
  }

  // Reads a script of the typesetter the way its own loader expects a file to arrive.
  function loadScript(file, callback) {
    const ajax = window.MathJax.Ajax;
    const failed = window.MathJax.Callback(['loadTimeout', ajax, file]);
    ajax.loading[file] = {
      callback: callback, timeout: setTimeout(failed, ajax.timeout),
      status: ajax.STATUS.OK, script: null,
    };
    // Set apart, as the loader does: it can load a file of its own.
    ajax.loading[file].message = window.MathJax.Message.File(ajax.fileName(file));
    const code = read(file);
    setTimeout(function () {
      if (code === null) return failed();
      try {
        run(code);
      } catch (e) {
        failed();
      }
    }, 0);
  }

  function hideSources(doc) {
    if (doc.getElementById(STYLE_ID)) return;
    const style = doc.createElementNS(XHTML, 'style');
    style.setAttribute('id', STYLE_ID);
    style.textContent = '[' + SOURCE + '] { display: none !important; }';
    (doc.head || doc.documentElement).appendChild(style);
  }

  // Puts the typesetter's input, the MathML as text, before each formula and hides the formula.
  function prepare(doc, maths) {
    const serializer = new XMLSerializer();
    return maths.map(function (math) {
      const script = doc.createElementNS(XHTML, 'script');
      script.setAttribute('type', 'math/mml');
      script.textContent = serializer.serializeToString(math);
      math.parentNode.insertBefore(script, math);
      math.setAttribute(SOURCE, '');
      return { script: script, math: math };
    });
  }

  // The typesetter's drawing of a formula, which it puts before the formula's input.
  function drawingOf(script) {
    const node = script.previousSibling;
    const drawn = node && node.nodeType === 1 && node.classList &&
        (node.classList.contains('MathJax_SVG') || node.classList.contains('MathJax_SVG_Display'));
    return drawn ? node : null;
  }

  function markDrawn(doc) {
    for (const element of doc.querySelectorAll(
             '.MathJax_SVG, .MathJax_SVG_Display, #MathJax_SVG_Hidden, #MathJax_SVG_glyphs, ' +
             '#MathJax_Message'))
      element.setAttribute(DRAWN, '');
  }

  // Ends the drawing: a formula the typesetter did not draw shows its MathML again.
  function finish(doc, state) {
    const top = doc.documentElement;
    if (!top || top.getAttribute(STATE) !== 'drawing') return;
    for (const f of prepared) {
      if (drawingOf(f.script)) continue;
      if (f.script.parentNode) f.script.parentNode.removeChild(f.script);
      f.math.removeAttribute(SOURCE);
    }
    markDrawn(doc);
    top.setAttribute(STATE, state);
  }

  function typeset(doc, maths) {
    prepared = prepare(doc, maths);
    hideSources(doc);
    const hub = window.MathJax.Hub;
    hub.Queue(['Process', hub, doc.body], function () { finish(doc, 'drawn'); });
  }

  function configuration(doc, maths) {
    return {
      AuthorInit: function () {
        const mathjax = window.MathJax;
        mathjax.Ajax.config.root = mathjax.Hub.config.root = root;
        mathjax.Ajax.loader.JS = loadScript;
        mathjax.Hub.Register.StartupHook('End', function () { typeset(doc, maths); });
        mathjax.Hub.Register.MessageHook('file load error', function () { finish(doc, 'failed'); });
      },
      jax: ['input/MathML', 'output/SVG'],
      extensions: [],
      skipStartupTypeset: true,
      showMathMenu: false,
      showMathMenuMSIE: false,
      messageStyle: 'none',
      showProcessingMessages: false,
      menuSettings: { zoom: 'None', assistiveMML: false },
      // All formulas in one go, without pauses between groups of them.
      SVG: { font: 'TeX', EqnChunk: 1000000, EqnChunkFactor: 1, EqnChunkDelay: 0 },
    };
  }

  function start(doc) {
    const top = doc.documentElement;
    if (!top || top.hasAttribute(STATE) || !String(location.href).startsWith('epub://local/'))
      return;
    const maths = outermostFormulas(doc);
    if (!maths.length) return;
    top.setAttribute(STATE, 'drawing');
    const core = read(root + '/MathJax.js');
    if (core === null) {
      top.setAttribute(STATE, 'failed');
      return;
    }
    replaceTimers();
    window.MathJax = configuration(doc, maths);
    try {
      run(core);
    } catch (e) {
      top.setAttribute(STATE, 'failed');
    }
  }

  start(document);
})
