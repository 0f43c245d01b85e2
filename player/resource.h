// Resource ids of VEXAPlayer.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Dialog templates
#define IDD_ABOUTBOX            100
#define IDD_VEXAPLAYER_DIALOG   102
#define IDD_CHANNELPANEL        129
#define IDD_CHANNELLIST         134

// Icon and strings
#define IDR_MAINFRAME           128
#define IDS_ABOUTBOX            101

// Controls of the player window
#define IDC_BTN_PLAY            7
#define IDC_BTN_STOP            6
#define IDC_BTN_MUTE            8
#define IDC_BTN_FULLSCREEN      10
#define IDC_BTN_MINIMODE        11
#define IDC_BTN_MINIMIZE        4
#define IDC_BTN_MAXIMIZE        5
#define IDC_BTN_CLOSE           1
#define IDC_BTN_TOPMOST         1002
#define IDC_ZEPPLAYER           1009
#define IDC_VOLUME              1010
#define IDC_FLASH               1011
#define IDC_BUFFER              1019
#define IDC_GRIP_FIRST          10011

// System menu command of the about box
#define IDM_ABOUTBOX            16

// Controls of the channel panel
#define IDC_PANEL_TOGGLE        1001
#define IDC_TAB_HOTNEWS         1003
#define IDC_TAB_PROGRAMLIST     1004
#define IDC_TAB_CHAT            1005
#define IDC_TAB_SCHEDULE        1006
#define IDC_TAB_FILLER          1007
#define IDC_PANEL_HTML          1008
