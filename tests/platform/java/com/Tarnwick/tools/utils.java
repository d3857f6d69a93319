package com.Tarnwick.tools;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

// A recording host class: every call is written down with its arguments, and the tests
// choose the answers.
public final class utils {
    private static final List<String> calls = new ArrayList<>();
    // The text arguments handed over, held only weakly: once the native side has let go of
    // them they can be collected.
    private static final List<WeakReference<String>> texts = new ArrayList<>();

    public static int zhAnswer = 0;
    public static int videoAnswer = 0;
    public static boolean shareThrows = false;
    public static int[] eventsOnRewardAd = {};

    private utils() {}

    private static synchronized void record(String call) {
        calls.add(call);
    }

    private static synchronized void keepWeakly(String text) {
        texts.add(new WeakReference<>(text));
    }

    // How many text arguments handed over so far are still held by someone after
    // collecting garbage; 0 when the native side released every string it created.
    public static synchronized int textsStillHeld() {
        int held = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            System.gc();
            held = 0;
            for (WeakReference<String> text : texts) {
                if (text.get() != null) {
                    ++held;
                }
            }
            if (held == 0) {
                break;
            }
        }
        return held;
    }

    public static synchronized int textsHandedOver() {
        return texts.size();
    }

    public static synchronized String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    public static synchronized void reset() {
        calls.clear();
        texts.clear();
        zhAnswer = 0;
        videoAnswer = 0;
        shareThrows = false;
        eventsOnRewardAd = new int[] {};
    }

    public static void playAd(boolean flag) {
        record("playAd(" + flag + ")");
    }

    public static int isZh() {
        record("isZh()");
        return zhAnswer;
    }

    public static void showLeaderboards() {
        record("showLeaderboards()");
    }

    public static void reportScore(String name, int score) {
        keepWeakly(name);
        record("reportScore(" + name + "," + score + ")");
    }

    public static void showRewardAd() {
        record("showRewardAd()");
        for (int code : eventsOnRewardAd) {
            TarnwickJavaBridge.callFunctionVideoEvent(code);
        }
    }

    public static int isVideoAdLoaded() {
        record("isVideoAdLoaded()");
        return videoAnswer;
    }

    public static void showFullAd() {
        record("showFullAd()");
    }

    public static void showExit() {
        record("showExit()");
    }

    public static void openURL(String url) {
        keepWeakly(url);
        record("openURL(" + url + ")");
    }

    public static void share(String text) {
        keepWeakly(text);
        if (shareThrows) {
            throw new IllegalStateException("share sheet unavailable");
        }
        record("share(" + text + ")");
    }

    // The player confirms the exit dialog.
    public static void confirmExit() {
        TarnwickJavaBridge.callFunctionQuit();
    }

    // A video event sent from one of the host's own threads.
    public static void sendVideoEventFromThread(int code) throws InterruptedException {
        Thread sender = new Thread(() -> TarnwickJavaBridge.callFunctionVideoEvent(code));
        sender.start();
        sender.join();
    }

    public static String echo(String text) {
        return text;
    }

    public static boolean isReady() {
        return true;
    }

    public static String nothing() {
        return null;
    }
}
