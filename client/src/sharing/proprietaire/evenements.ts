/** Window event raised once collaborators' pulled changes are in the local database. */
export const EVENEMENT_DONNEES_LAN = 'kestor-donnees-lan';
