// Helpers for the stand-in's pages: report to the test driver, wait for its signals, and
// describe what the wrapper gave this page. A page that is loaded with ?report=KEY reports
// its facts under KEY as soon as it has loaded.
(function () {
  "use strict";
  const server = new URL("/", document.currentScript ? document.currentScript.src : location.href);

  function endpoint(name, params) {
    const url = new URL(name, server);
    for (const [k, v] of Object.entries(params)) url.searchParams.set(k, String(v));
    return url;
  }

  function kindOf(value) {
    return value === null ? "null" : typeof value;
  }

  const standin = {
    report(key, value) {
      return fetch(endpoint("__report", { key: key }), {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(value === undefined ? null : value),
      });
    },

    // Resolves with the value the driver posts under key; polls until it comes.
    async waitSignal(key) {
      for (;;) {
        const answer = await fetch(endpoint("__signal", { key: key, wait: 20 }));
        if (answer.status === 200) return answer.json();
      }
    },

    // What the wrapper's page scripts gave this document.
    facts() {
      const marker = window.__KORVALUN_LINUX_WRAPPER__;
      return {
        href: location.href,
        origin: location.origin,
        top: window === window.top,
        marker: kindOf(marker),
        markerJson: marker === undefined ? null : JSON.stringify(marker),
        klNativeStorage: kindOf(window.klNativeStorage),
        shellObject: kindOf(window.__KORVALUN__),
        title: document.title,
      };
    },

    // Two animation frames: what the page changed has been laid out and painted.
    settle() {
      return new Promise(function (done) {
        requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); });
      });
    },

    // Ends the driver's start redirect, so that /korvalun serves its own page again.
    clearStart() {
      return fetch(new URL("__control", server), {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ start: null }),
      });
    },

    // A round trip through the script bridge. The web process sends its messages to the
    // program in order, so when the answer is back the program has also handled everything
    // this page caused before (a title change, for instance). Never rejects.
    sync() {
      const shell = window.__KORVALUN__;
      if (!shell || typeof shell.invoke !== "function") return Promise.resolve("no bridge");
      return shell.invoke("__standin_sync").then(
        function (v) { return { resolved: v }; },
        function (e) { return { rejected: e }; });
    },
  };

  Object.defineProperty(window, "standin", { value: Object.freeze(standin) });

  const key = new URLSearchParams(location.search).get("report");
  if (key) {
    window.addEventListener("load", function () { standin.report(key, standin.facts()); });
  }
})();
