// Resource ids of vexabox. The tile list's own ids come from the service,
// the feed reader's from the feeds.
#pragma once

#include "feeds/FeedResources.h"
#include "service/ServiceResources.h"

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Dialog templates
#define IDD_ABOUTBOX            100
#define IDD_BOXMAIN             102
#define IDD_TOPPANEL            129
#define IDD_BOTTOMPANEL         130

// Icons, menus, strings
#define IDR_MAINFRAME           128
#define IDR_TRAYMENU            141
#define IDS_ABOUTBOX            101

// Controls
#define IDC_BTN_MIN             1000
#define IDC_BTN_SETTOTOP        1001
#define IDC_BTN_CLOSE           1002
#define IDC_INSTALLFOLDER       1006
#define IDC_BROWSE              1019
#define IDC_CANCELSETUP         1019
#define IDC_NEXT                1020
#define IDC_STATUSTEXT          1024
#define IDC_ABOUT_NOTICE        1030

// Commands
#define IDM_ABOUTBOX            16
#define ID_TRAY_SHOWHIDE        32771
#define ID_TRAY_EXIT            32772
