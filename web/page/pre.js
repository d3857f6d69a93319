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

  // The host's overlays over the canvas (the reward video, the store's confirm form, the
  // note of a share that went to a download), drawn with the game's own kit: its card and
  // button pictures and its font, read from the content the program carries.
  let kit = null;
  const loadKit = () => {
    if (kit) return;
    kit = true;
    const picture = (name) => {
      try {
        return URL.createObjectURL(new Blob([FS.readFile("/assets/gameui/" + name)], { type: "image/png" }));
      } catch (error) {
        return "";
      }
    };
    const root = document.documentElement.style;
    // (No destructuring here: the build's JavaScript minifier mangles it.)
    const pictures = { card: "HS_card.png", go: "HS_button_go.png", stop: "HS_button_stop.png",
                       quiet: "HS_button_quiet.png" };
    for (const name of Object.keys(pictures)) {
      const address = picture(pictures[name]);
      if (address) root.setProperty("--kit-" + name, "url(" + address + ")");
    }
    try {
      const face = new FontFace("Orchard Sans", FS.readFile("/fonts/orchard-sans.otf").buffer);
      document.fonts.add(face);
      face.load().catch(() => {});
    } catch (error) {
      console.log("web: the overlays use the browser's font: " + error);
    }
  };
  const element = (tag, className, text) => {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text) node.textContent = text;
    return node;
  };
  const button = (look, caption, answer) => {
    const node = element("button", "kit-button " + look, caption);
    node.type = "button";
    node.addEventListener("click", (event) => { event.stopPropagation(); answer(); });
    return node;
  };
  const overlays = {};
  const drop = (name) => {
    if (overlays[name]) {
      overlays[name].remove();
      delete overlays[name];
    }
  };
  const raise = (name, node) => {
    drop(name);
    loadKit();
    overlays[name] = node;
    node.dataset.overlay = name;
    document.body.appendChild(node);
  };
  Module.orchardVideo = (seconds, title, prompt, close) => {
    if (seconds <= 0) {
      if (overlays.video) console.log("web: video overlay closed");
      drop("video");
      return;
    }
    if (overlays.video) {
      overlays.video.querySelector(".countdown").textContent = String(seconds);
      return;
    }
    const cover = element("div", "overlay cover");
    cover.append(element("div", "video-title", title));
    const screen = element("div", "kit-card video-screen");
    screen.append(element("div", "countdown", String(seconds)));
    cover.append(screen, element("div", "video-prompt", prompt),
                 button("quiet video-close", close, () => Module._orchard_web_video_close()));
    raise("video", cover);
    console.log("web: video overlay shown");
  };
  Module.orchardConfirm = (question, note, confirm, decline) => {
    if (question === null) {
      if (overlays.confirm) console.log("web: confirm overlay closed");
      drop("confirm");
      return;
    }
    const veil = element("div", "overlay veil");
    const card = element("div", "kit-card confirm-card");
    card.append(element("div", "confirm-question", question));
    if (note) card.append(element("div", "confirm-note", note));
    const answers = element("div", "confirm-answers");
    // Each answer is given once: the form goes as soon as one is chosen.
    const answer = (yes) => {
      if (overlays.confirm !== veil) return;
      drop("confirm");
      Module._orchard_web_store_answer(yes ? 1 : 0);
    };
    answers.append(button("quiet confirm-decline", decline, () => answer(false)),
                   button("go confirm-buy", confirm, () => answer(true)));
    card.append(answers);
    veil.append(card);
    raise("confirm", veil);
    console.log("web: confirm overlay shown");
  };
  // Through the browser's share sheet when it takes the picture; else the picture is
  // downloaded and the text copied, and a note says so.
  Module.orchardShare = (text, picture, both, downloaded, close) => {
    let file = null;
    try {
      file = new File([FS.readFile(picture)], "orchard-tiles.jpg", { type: "image/jpeg" });
    } catch (error) {
      console.log("web: no share picture: " + error);
    }
    if (file && navigator.share && navigator.canShare && navigator.canShare({ files: [file] })) {
      console.log("web: share sheet opened");
      navigator.share({ text: text, files: [file] })
        .then(() => console.log("web: shared"), (why) => console.log("web: share sheet closed: " + why.name));
      return;
    }
    if (file) {
      const address = URL.createObjectURL(file);
      const link = element("a");
      link.href = address;
      link.download = file.name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(address), 60000);
      console.log("web: share picture downloaded");
    }
    const tell = (copied) => {
      console.log(copied ? "web: share text copied" : "web: the share text could not be copied");
      const note = element("div", "overlay share-note");
      const card = element("div", "kit-card share-card");
      card.append(element("div", "share-words", copied ? both : downloaded),
                  button("quiet share-close", close, () => drop("share")));
      note.append(card);
      raise("share", note);
      setTimeout(() => { if (overlays.share === note) drop("share"); }, 4000);
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(() => tell(true), () => tell(false));
    } else {
      tell(false);
    }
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
