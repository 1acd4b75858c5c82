// Umbrella header: every host-facing interface and value type of the module.
#pragma once

#include <portway/BaseObject.h>
#include <portway/Browser.h>
#include <portway/Converter.h>
#include <portway/ConverterFactory.h>
#include <portway/DataSpan.h>
#include <portway/DateTime.h>
#include <portway/DiagnosticSources.h>
#include <portway/Diagnostics.h>
#include <portway/Export.h>
#include <portway/Globals.h>
#include <portway/Guid.h>
#include <portway/Handler.h>
#include <portway/IdsUserAdmin.h>
#include <portway/Property.h>
#include <portway/Stream.h>
#include <portway/StreamBuffer.h>
#include <portway/Strings.h>
#include <portway/Subscription.h>
