#ifndef VERSION_H
#define VERSION_H

// Release identity, fixed when the program is built. The file formats of this
// line are all of major version 3 ("config_version=3", resource format 3).
#define VERSION_SHORT_NAME "zelvo"
#define VERSION_NAME "Zelvo Engine"
#define VERSION_MAJOR 3
#define VERSION_MINOR 0
#define VERSION_PATCH 0
#define VERSION_STATUS "stable"
#define VERSION_BUILD "custom_build"
#define VERSION_YEAR 2026
#define VERSION_WEBSITE "https://zelvo.example"

// Revision id of the build (40 hex digits), or empty when unknown.
#ifndef VERSION_HASH
#define VERSION_HASH ""
#endif

#define VERSION_STR_(m_x) #m_x
#define VERSION_STR(m_x) VERSION_STR_(m_x)

#define VERSION_BRANCH VERSION_STR(VERSION_MAJOR) "." VERSION_STR(VERSION_MINOR)
#define VERSION_NUMBER VERSION_BRANCH "." VERSION_STR(VERSION_PATCH)
#define VERSION_FULL_CONFIG VERSION_NUMBER "." VERSION_STATUS
#define VERSION_FULL_BUILD VERSION_FULL_CONFIG "." VERSION_BUILD

#endif // VERSION_H
