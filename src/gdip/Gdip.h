// The whole drawing layer: every GDI+ wrapper class, GDI+ start-up and shut-down.
// The set is whole on purpose: every wrapper and operation here stays, also those the program
// does not call today, since the drawing layer offers the full set and not only what the skin uses.
#pragma once
#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipFont.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipImage.h"
#include "gdip/GdipMatrix.h"
#include "gdip/GdipMemoryStream.h"
#include "gdip/GdipObject.h"
#include "gdip/GdipPen.h"
#include "gdip/GdipRegion.h"
#include "gdip/GdipStartup.h"
#include "gdip/GdipStringFormat.h"
