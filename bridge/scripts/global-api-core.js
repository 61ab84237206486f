// The global page API (window.__SHELL__): its namespaces are filled in as their commands land.
