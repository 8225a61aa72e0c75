#pragma once

// The program's keyboard commands, as the key map and both key handlers name them.
struct KeyCommands {
    // What a key press asks the program to do.
    enum KeyCommand {
        None = 0,
        Quit = 1,
        Home = 2,
        FullScreen = 3,
        PageForward = 4,
        PageBack = 5,
        FitWidth = 6,
        FitHeight = 7,
        FitAll = 8,
        ToggleLibraries = 9,
        ToggleTabs = 10,
        NextTab = 11,
        OpenComic = 12,
        SearchLibrary = 13,
        OnePage = 14,
        TwoPages = 15,
        ShowRecent = 16,
        ShowOptions = 17,
        CloseComic = 18,
        // Keys added since: arrow paging (which way depends on the reading direction),
        // first and last page, go to a page, zoom.
        PageRight = 19,
        PageLeft = 20,
        FirstPage = 21,
        LastPage = 22,
        GoToPage = 23,
        ZoomIn = 24,
        ZoomOut = 25,
        ZoomReset = 26,
        // Per-comic reading direction and spread offset.
        RightToLeft = 27,
        SpreadOffset = 28,
        // The continuous layout, border cropping and turning the pages.
        ContinuousView = 29,
        CropBorders = 30,
        RotateRight = 31,
        RotateLeft = 32
    };
};
