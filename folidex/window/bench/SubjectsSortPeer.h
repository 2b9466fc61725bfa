/* The C peer of the student list's "All" (see SubjectsSortPeer.c). */
#pragma once

#ifdef __cplusplus
extern "C"
{
#endif
    long PeerSortSubjects(const char* path);
#ifdef __cplusplus
}
#endif
