#pragma once

#include <QString>

#include "app/config/open_ai_config.h"

// The model settings form: the four fields as typed, checked in the order temperature, MaxToken,
// large-charge amount, context size; the first bad field is reported.
struct OpenAiSettingForm {
    QString temperature;
    QString maxTokens;
    QString maxLumoCoinHintSize;
    QString contextSize;

    struct Checked {
        QString error;  // "" when every field passed
        int contextSize = 0;
        int maxLumoCoinHintSize = 0;
        int maxTokens = 0;
        double temperature = 0;
    };

    // The form filled from the settings in force (integers as integers, the temperature as a decimal).
    static OpenAiSettingForm fromConfig(const OpenAiConfig &config);
    Checked check() const;
};
