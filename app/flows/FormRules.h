#pragma once

namespace flows {

// What sets the two form screens apart once the gateway has accepted an entry.
struct FormRules {
    const char *remoteMethod;
    // The site form shares before it asks for the refreshed tree; the information form after.
    bool shareBeforeRefresh;
    // Whether the sharing switches ask for the entry to be posted at all; when they do not,
    // the form closes once the refreshed tree is stored.
    bool (*sharingWanted)();
    // Posts the summary handed to FBProxy before (its send operation).
    void (*post)();

    // Shared by the site form: either switch posts a site.
    static const FormRules AddSite;
    // The information form: only the user's own feed switch starts posting.
    static const FormRules AddInfo;
};

} // namespace flows
