#pragma once
// COM, OLE Automation and OLE embedding, as windows.h brings them in.
#include "objbase.h"
#include "oleauto.h"
#include "oleidl.h"
