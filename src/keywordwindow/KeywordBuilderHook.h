#pragma once

#include <functional>
#include <memory>

class QWidget;
class KeywordList;

// One open keyword builder. Deleting it closes the builder at once; its finished callback
// is then never called.
class KeywordBuilderSession
{
public:
    virtual ~KeywordBuilderSession() = default;
};

// How the keyword window reaches the keyword builder, which lives in a library that cannot
// see the window. The builder adds the chosen keywords to the list object itself.
//
// The program installs one implementation at start-up; tests install a scripted one.
// With none installed the window's builder command opens nothing.
class KeywordBuilderHook
{
public:
    // Called once when the builder closes: addToList tells whether it added keywords to
    // the list, so that the window shows the list anew.
    using Finished = std::function<void(bool addToList)>;

    virtual ~KeywordBuilderHook() = default;

    // Shows the builder (window-modal over parent, never in a nested event loop) for
    // keywords and returns at once. finished is called from the event loop, never from
    // inside open(); the caller may delete the session from inside finished.
    virtual std::unique_ptr<KeywordBuilderSession>
    open(QWidget* parent, std::shared_ptr<KeywordList> keywords, Finished finished) = 0;

    // The installed implementation, or null.
    static KeywordBuilderHook* installed() { return s_installed.get(); }
    static void install(std::shared_ptr<KeywordBuilderHook> hook) { s_installed = std::move(hook); }

private:
    static inline std::shared_ptr<KeywordBuilderHook> s_installed;
};
