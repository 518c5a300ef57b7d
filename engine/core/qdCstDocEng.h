// The document engine unit: the abstract engine, its settings, items, containers and states.
// Include this header to derive a back end or to drive an engine.
#pragma once

#include "bandrect.h"
#include "containers.h"
#include "docsettings.h"
#include "doctypes.h"
#include "engine.h"
#include "formatting.h"
#include "items.h"
#include "pagerange.h"
#include "qdClasses3.h"
#include "qdConsts3.h"
#include "qdDocConsts.h"
#include "qdDocResStrs.h"
#include "qdDocUtils.h"
#include "qdUtils3.h"
#include "r2l.h"
#include "settings.h"
#include "shapeitems.h"
#include "states.h"
#include "units.h"
