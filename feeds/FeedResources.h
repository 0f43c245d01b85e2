// Resource ids of the feed reader's windows. Plain defines, so the resource
// script of any program that hosts the reader can include this file.
#pragma once

#define IDD_RSS                 104
#define IDD_POPMSG              106

#define IDC_POPMSG_TITLE        1022
