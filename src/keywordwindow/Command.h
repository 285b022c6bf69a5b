#pragma once

#include <QString>

// The main window's commands: its menu items, toolbar buttons and pop-up menu items. The
// keyword window sets their states through its host by these; the main window holds one
// QAction for each.
enum class Command {
    // File
    NewProject,
    EditProject,
    DeleteProject,
    UpdateEngineData,
    Configuration,
    Exit,
    // Keywords
    AddKeywords,
    DeleteKeywords,
    CopyKeywords,
    PasteKeywords,
    KeywordBuilder,
    ExportKeywords,
    // Show
    ShowAll,
    ShowOptimized,
    // LookUp
    LookUpSelected,
    LookUpAll,
    LookUpAllEngines,
    StopLookup,
    // Report
    HtmlReport,
    TextReport,
    SpreadsheetReport,
    SendReport,
    Optimizer,
    // Help
    HelpContents,
    Support,
    WebSite,
    About,
    // Toolbar only
    SiteStats,
    // The address list's and the engine tree's pop-up menus
    ShowPosition,
    GoToCompetitorSite,
    GoToEngine,
};

// The command's name, as its QAction's object name: "newProject", "lookUpAll", ...
QString commandName(Command command);
