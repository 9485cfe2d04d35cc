/** The collaborator side, loaded only in a collaborator's browser. */
export { BanniereWifi } from './BanniereWifi';
export { creerClientWifi } from './client';
export { EcranRejoindre } from './EcranRejoindre';
export { SessionCollaborateur, MESSAGES_SESSION, type CompteCollaborateur, type EtatCollaborateur } from './session';
