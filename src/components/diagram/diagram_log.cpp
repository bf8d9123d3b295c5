/*
 * Defines the logging category that the diagram service writes its warnings to.
 */
#include "components/diagram/diagram_log.h"

Q_LOGGING_CATEGORY(lcDiagram, "xingyu.components.diagram")
