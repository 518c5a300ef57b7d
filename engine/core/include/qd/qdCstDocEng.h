// The document engine unit: the abstract engine, its settings, items, containers and states.
// Include this header to derive a back end or to drive an engine.
#pragma once

#include <qd/bandrect.h>
#include <qd/containers.h>
#include <qd/docsettings.h>
#include <qd/doctypes.h>
#include <qd/engine.h>
#include <qd/formatting.h>
#include <qd/items.h>
#include <qd/pagerange.h>
#include <qd/qdClasses3.h>
#include <qd/qdConsts3.h>
#include <qd/qdDocConsts.h>
#include <qd/qdDocResStrs.h>
#include <qd/qdDocUtils.h>
#include <qd/qdUtils3.h>
#include <qd/r2l.h>
#include <qd/settings.h>
#include <qd/shapeitems.h>
#include <qd/states.h>
#include <qd/units.h>
