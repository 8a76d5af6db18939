// Filled by the link policy.
