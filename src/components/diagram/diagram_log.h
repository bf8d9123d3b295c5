#pragma once

#include <QLoggingCategory>

// Log lines of the diagram renderer ("xingyu.components.diagram").
Q_DECLARE_LOGGING_CATEGORY(lcDiagram)
