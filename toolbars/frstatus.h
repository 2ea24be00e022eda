// TFriendlyStatusBar: a status bar that accepts child controls, so that controls can
// be placed on it and are parented to it.
#pragma once

#include <string>

#include "ui/ComCtrls.h"

class TFriendlyStatusBar : public TStatusBar {
public:
    explicit TFriendlyStatusBar(TComponent* Owner);

    // Serves only the design environment.
    const std::string& About() const { return m_about; }
    void SetAbout(const std::string& Value) { m_about = Value; }

private:
    std::string m_about;
};

void RegisterFrStatusClasses();
