// The page's half of the browser build: the player's data in IndexedDB, one playing tab,
// the back button, hiding and showing, and the messages of the page itself. It runs
// before the program (emcc --pre-js) and the program calls the Module.orchard* members.
var Module = typeof Module !== "undefined" ? Module : {};
(function () {
  "use strict";
  const DATA = "/data";
  const say = (text) => {
    const box = document.getElementById("message");
    if (box) {
      box.textContent = text;
      box.hidden = !text;
    }
  };
  // The host's language: a Chinese browser gets the Chinese kit, as a Chinese host does.
  const chinese = ((navigator.languages && navigator.languages[0]) || navigator.language || "")
    .toLowerCase().startsWith("zh");
  const words = chinese
    ? { elsewhere: "游戏已在另一个标签页中打开。", ended: "游戏已结束，进度已保存。", failed: "游戏无法启动。" }
    : { elsewhere: "The game is already open in another tab.", ended: "The game has ended; your progress is saved.",
        failed: "The game could not start." };

  Module.canvas = document.getElementById("canvas");
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.log(text);

  // Saving: one syncfs at a time, the requests made meanwhile merged into the next one.
  let saving = false, again = false, saved = true;
  Module.orchardPersist = () => {
    saved = false;
    if (saving) { again = true; return; }
    saving = true;
    FS.syncfs(false, (error) => {
      saving = false;
      if (error) console.log("web: the data could not be stored: " + error);
      if (again) { again = false; Module.orchardPersist(); return; }
      saved = !error;
      if (saved) console.log("web: data stored");
    });
  };
  Module.orchardPersisted = () => saved;
  Module.orchardChinese = chinese;
  Module.orchardViewport = () => {
    const ratio = window.devicePixelRatio || 1;
    return [Math.round(window.innerWidth * ratio), Math.round(window.innerHeight * ratio)];
  };
  // Links of the web only, in a tab of their own.
  Module.orchardOpen = (address) => {
    const scheme = address.slice(0, address.indexOf(":") + 1).toLowerCase();
    if (scheme !== "https:" && scheme !== "http:") return 0;
    return window.open(address, "_blank", "noopener") ? 1 : 0;
  };
  Module.orchardCopy = (text) => {
    if (!navigator.clipboard) return 0;
    navigator.clipboard.writeText(text).catch(() => {});
    return 1;
  };

  Module.orchardStarted = () => {
    // A history entry of our own catches the back gesture or button: back in the game.
    history.pushState({ orchard: true }, "");
    window.addEventListener("popstate", () => {
      history.pushState({ orchard: true }, "");
      Module._orchard_web_back();
    });
    // After SDL's own listener (which tells the game): a hidden page gets no frames, so
    // one pass now lets the game pause and save before the page can be killed.
    document.addEventListener("visibilitychange", () => {
      if (document.hidden) Module._orchard_web_pass();
    });
    window.addEventListener("pagehide", () => Module._orchard_web_pass());
    for (const name of ["contextmenu", "selectstart", "dragstart"]) {
      document.addEventListener(name, (event) => event.preventDefault());
    }
    console.log("web: started");
  };
  Module.orchardEnded = (code) => {
    say(code === 0 ? words.ended : words.failed);
    console.log("web: ended " + code);
  };

  // Before the program runs: this tab must be the one that plays, the stored data must
  // be in memory, and a replay asked for must be fetched.
  // Beside the content's own loader, which is there already.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    addRunDependency("orchard-tab");
    const play = () => {
      FS.mkdir(DATA);
      FS.mount(IDBFS, {}, DATA);
      FS.syncfs(true, (error) => {
        if (error) console.log("web: the stored data could not be read: " + error);
        const replay = new URLSearchParams(location.hash.slice(1)).get("replay");
        if (!replay || !/^[\w./-]+$/.test(replay) || replay.includes("..")) {
          removeRunDependency("orchard-tab");
          return;
        }
        // Only a recording of this site: the name is a plain relative path.
        fetch(replay).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(r.status))).then((bytes) => {
          FS.mkdir("/replay");
          FS.writeFile("/replay/level.rec", new Uint8Array(bytes));
        }).catch((why) => console.log("web: the recording " + replay + " could not be fetched: " + why))
          .finally(() => removeRunDependency("orchard-tab"));
      });
    };
    if (!navigator.locks) { play(); return; }
    // One playing tab per browser profile, as one copy per data folder on the desktop.
    navigator.locks.request("orchard-tiles-player", { ifAvailable: true }, (lock) => {
      if (!lock) {
        say(words.elsewhere);
        console.log("web: open in another tab");
        return undefined;
      }
      play();
      return new Promise(() => {});  // held while this tab lives
    });
  });

  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch((why) => console.log("web: no offline copy: " + why));
    });
  }
})();
