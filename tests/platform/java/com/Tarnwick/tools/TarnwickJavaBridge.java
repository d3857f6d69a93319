package com.Tarnwick.tools;

// The host's declaration of the native half's two entry points.
public final class TarnwickJavaBridge {
    static {
        // The test executable carries the native half itself, linked in statically.
        System.loadLibrary("orchardtiles");
    }

    private TarnwickJavaBridge() {}

    public static native void callFunctionQuit();

    public static native void callFunctionVideoEvent(int code);
}
