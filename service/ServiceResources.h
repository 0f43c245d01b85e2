// Resource ids of the service's windows. Plain defines, so the resource
// script of any program that hosts the tile list can include this file.
#pragma once

#define IDD_UPDATEPROGRESS      131
#define IDD_TILELIST            136
#define IDD_CONTENTVIEW         137

#define IDC_UPDATEPROGRESS      1015
