// DetailsCaches: what the database back end holds of the open job's detail setup (field lists
// and tag sets) and of the job's own detail values and tags.
#pragma once

#include "plenwick/database/backend/DetailStore.h"
#include "plenwick/document/DetailsSetup.h"

/// The field sets as the Fields and AsTags tables number them.
enum DetailFieldSet : int16_t
{
    FieldSetJob = 1,
    FieldSetFolders = 2,
    FieldSetSubjects = 3,
    FieldSetImages = 4,
    FieldSetFamilies = 5,
};

struct DetailsCaches
{
    DetailsSetup setup;
    bool setupStale = true; // read the five lists and four tag sets before use
    DetailsValues jobValues;
    TextSet jobTags;
    bool jobStale = true; // read the job's values and tags before use
    DetailStore jobStore{{"JobDetails", "JobExtras", "JobTags", "JobID"}};

    /// Forgets the setup and the job's values; drops the held statements.
    void Reset();
};
