#pragma once

#include "keywordwindow/KeywordBuilderHook.h"

// Opens the keyword builder dialog for the keyword window: the program installs it at
// start-up (KeywordBuilderHook::install).
class KeywordBuilderLauncher : public KeywordBuilderHook
{
public:
    std::unique_ptr<KeywordBuilderSession> open(QWidget* parent, std::shared_ptr<KeywordList> keywords,
                                                Finished finished) override;
};
